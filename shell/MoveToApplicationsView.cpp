/*
 * Builds a start-up sheet that tells the user why the program should run from the Applications
 * folder and how to get it there. The constructor does nearly all the work: it stacks a symbol, a
 * title, the text that `explanation` picks for the location, three steps and two buttons. After
 * that the buttons act through two stored functions, one given by the host and one that quits.
 * Neither click handler closes the sheet itself.
 */
#include "shell/MoveToApplicationsView.h"

#include "shell/ToneLabel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

// Fits inside the sheet: its 520 pixels less a margin of 32 on either side leave 456.
constexpr int kTextWidth = 420;

} // namespace

QString MoveToApplicationsView::explanation(InstallLocation location) {
    switch (location) {
    case InstallLocation::diskImage:
        return tr(
            "Quorvane is running from the disk image you downloaded. macOS ties permissions to where an app "
            "lives, so anything you grant here is forgotten, and the read-only image means updates can't "
            "install. You'll also see repeated permission prompts while scanning.");
    case InstallLocation::translocated:
        return tr(
            "macOS is running Quorvane from a temporary read-only copy, because it was opened straight from "
            "where it was downloaded. Permissions granted to this copy are forgotten, and updates can't "
            "install. You'll also see repeated permission prompts while scanning.");
    // These three share the closing text. They are listed instead of caught by a default label, so
    // a compiler that checks switches can report a new location left out here.
    case InstallLocation::applications:
    case InstallLocation::other:
    case InstallLocation::developmentBuild:
        break;
    }
    return tr("Quorvane works best from your Applications folder, where the permissions you grant it are "
              "remembered.");
}

MoveToApplicationsView::MoveToApplicationsView(InstallLocation location,
                                               std::function<void()> onContinueAnyway, QWidget* parent)
    : StartupSheet(parent), onContinueAnyway_(std::move(onContinueAnyway)),
      quit_([] { QCoreApplication::quit(); }) {
    setFixedWidth(520);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(24);

    addSheetSymbol(layout, Symbol::arrowDownApp, Accent::orange, this);

    auto* header = new QVBoxLayout;
    header->setSpacing(8);
    addSheetTitle(header, tr("Move Quorvane to your\nApplications folder"), this);
    auto* text = new ToneLabel(explanation(location), TextStyle::body, Tone::secondary, this);
    text->setObjectName(QStringLiteral("explanation"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter);
    // As wide as the text may get, so that it wraps at that width and not at its own hint.
    text->setFixedWidth(kTextWidth);
    header->addWidget(text, 0, Qt::AlignHCenter);
    layout->addLayout(header);

    auto* steps = new QWidget(this);
    // The same width as the explanation, and centred like it, so both blocks cover the same 420
    // pixels.
    steps->setFixedWidth(kTextWidth);
    auto* rows = new QVBoxLayout(steps);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    const std::pair<Symbol, QString> texts[] = {
        {Symbol::circledOne, tr("Drag Quorvane onto the Applications shortcut, then eject the disk image.")},
        {Symbol::circledTwo, tr("Open it from your Applications folder.")},
        {Symbol::circledThree, tr("Grant Full Disk Access once — from there it sticks.")},
    };
    for (const auto& [symbol, step] : texts)
        rows->addWidget(symbolTextRow(symbol, std::nullopt, step, steps));
    layout->addWidget(steps, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    // Equal stretches here and after the last button keep the pair centred.
    buttons->addStretch(1);
    continueButton_ = new QPushButton(tr("Continue Anyway"), this);
    // Return belongs to the default button, whichever button has the focus.
    continueButton_->setAutoDefault(false);
    connect(continueButton_, &QPushButton::clicked, this, [this] {
        // An empty function is allowed and makes the click do nothing; calling an empty
        // std::function would throw.
        if (onContinueAnyway_)
            onContinueAnyway_();
    });
    quitButton_ = new QPushButton(tr("Quit Quorvane"), this);
    quitButton_->setDefault(true);
    // Reads `quit_` at the click, not now, so whatever the member holds by then is what runs.
    connect(quitButton_, &QPushButton::clicked, this, [this] { quit_(); });
    buttons->addWidget(continueButton_);
    buttons->addWidget(quitButton_);
    buttons->addStretch(1);
    layout->addLayout(buttons);
}

MoveToApplicationsView::~MoveToApplicationsView() = default;

} // namespace qv
