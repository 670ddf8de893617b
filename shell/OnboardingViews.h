#pragma once

// The two sheets the main window may show at start-up.
#include "shell/FullDiskAccessOnboardingView.h"
#include "shell/MoveToApplicationsView.h"
