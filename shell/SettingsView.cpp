#include "shell/SettingsView.h"

#include "model/SettingsStore.h"
#include "model/UpdaterViewModel.h"
#include "shell/SettingsControls.h"
#include "shell/SymbolLabel.h"
#include "shell/ToneLabel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr int kWidth = 480;

using Mode = SettingsStore::AppearanceMode;

QString modeLabel(Mode mode) {
    switch (mode) {
    case Mode::system:
        return QCoreApplication::translate("SettingsView", "System");
    case Mode::light:
        return QCoreApplication::translate("SettingsView", "Light");
    case Mode::dark:
        break;
    }
    return QCoreApplication::translate("SettingsView", "Dark");
}

// A titled box whose content sits 4 pixels in.
QGroupBox* makeBox(const QString& title, QLayout* content) {
    auto* box = new QGroupBox(title);
    content->setContentsMargins(4, 4, 4, 4);
    // Setting the layout also moves the widgets in it, nested layouts included, under the box. The
    // parent they were created with is therefore only their first owner. The box itself has no
    // parent until the constructor adds it to the column.
    box->setLayout(content);
    return box;
}

QVBoxLayout* column(int spacing) {
    // Has no parent yet: `makeBox` hands it to its box, which then owns it.
    auto* layout = new QVBoxLayout;
    layout->setSpacing(spacing);
    return layout;
}

// A toggle with its title and, below it, a caption in the small secondary style, lined up
// with the title's text.
QCheckBox* captionedToggle(QBoxLayout* into, const QString& title, const QString& caption, QWidget* owner) {
    auto* toggle = new QCheckBox(title, owner);
    auto* text = new ToneLabel(caption, TextStyle::caption, Tone::secondary, owner);
    text->setWordWrap(true);
    // Where the title's text begins: the width of the tick box plus the gap after it. With 16 and
    // 6 pixels the caption starts at 22. The style is asked because both numbers differ between
    // platforms.
    const int indent = toggle->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, toggle) +
                       toggle->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, toggle);
    text->setIndent(indent);
    auto* pair = new QVBoxLayout;
    pair->setSpacing(2);
    pair->addWidget(toggle);
    pair->addWidget(text);
    into->addLayout(pair);
    return toggle;
}

// A spin box in a row of `grid`, its text around the number taken from one translated
// sentence with "%1" where the number goes: what stands before it becomes the label in the
// first column (or `label` when nothing does), what follows becomes the suffix.
QSpinBox* sentenceSpinBox(QGridLayout* grid, const QString& sentence, const QString& label, int minimum,
                          int maximum, int step, QWidget* owner) {
    // "Flag Caches unused for %1 days" splits into the label "Flag Caches unused for" and the
    // suffix " days". Only the label is trimmed: the suffix keeps its leading space, which
    // separates it from the number. A sentence without "%1" becomes the label whole, with no
    // suffix.
    const qsizetype at = sentence.indexOf(QStringLiteral("%1"));
    const QString before = at < 0 ? sentence : sentence.left(at).trimmed();
    const QString after = at < 0 ? QString() : sentence.mid(at + 2);
    // Counts on the grid holding nothing but rows made here: with 0 items the new row is 0, with 2
    // it is row 1. A single extra widget in the grid would upset the count.
    const int row = grid->count() / 2; // two items a row
    grid->addWidget(new QLabel(before.isEmpty() ? label : before, owner), row, 0);
    auto* spin = new QSpinBox(owner);
    spin->setRange(minimum, maximum);
    spin->setSingleStep(step);
    spin->setSuffix(after);
    // Typing "365" must not store 3 and 36 on the way: each would reclassify the junk.
    spin->setKeyboardTracking(false);
    // The spoken name is the sentence without its number: "Flag Caches unused for %1 days" becomes
    // "Flag Caches unused for days", since simplified() folds the double space left behind. When
    // the sentence starts with the number, the label names the box instead.
    spin->setAccessibleName(before.isEmpty() ? label : sentence.arg(QString()).simplified());
    grid->addWidget(spin, row, 1);
    // The empty third column takes the spare width, so label and spin box stay together at the
    // left.
    grid->setColumnStretch(2, 1);
    return spin;
}

// One segment of the colour-scheme picker: the chosen one is filled with the selection
// colour, so the choice reads at a glance in light and dark alike.
class Segment : public QAbstractButton {
public:
    Segment(const QString& text, QWidget* parent) : QAbstractButton(parent) {
        setText(text);
        setCheckable(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Tab reaches the segment, but a mouse click does not give it the focus, so the focus ring
        // marks keyboard use.
        setFocusPolicy(Qt::TabFocus);
    }

    QSize sizeHint() const override {
        // QAbstractButton gives no size of its own for the text, so it is measured here: 12 pixels
        // of room on either side, 5 above and below.
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 24, metrics.height() + 10};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& pal = palette();
        // Drawn one pixel inside the widget, because a pen is centred on the outline and its outer
        // half would otherwise be cut off at the edge.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(QPen(pal.color(QPalette::Mid), 1));
        // Checked is tested before pressed, so pressing the chosen segment does not take away its
        // selection colour.
        painter.setBrush(isChecked() ? pal.color(QPalette::Highlight)
                         : isDown()  ? pal.color(QPalette::Midlight)
                                     : pal.color(QPalette::Button));
        painter.drawRoundedRect(box, 5, 5);
        // The brush is cleared first, or the ring would fill the segment again. The text is drawn
        // after it and so stays on top.
        if (hasFocus()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(pal.color(QPalette::Highlight), 2));
            painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 4, 4);
        }
        painter.setPen(isChecked() ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::ButtonText));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

SettingsView::SettingsView(UpdaterViewModel* updater, SettingsStore* settingsStore,
                           std::function<void()> onResetFileData, QWidget* parent)
    : QWidget(parent), updater_(updater), store_(settingsStore), onResetFileData_(std::move(onResetFileData)),
      openUrl_([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    // The order below matters: the boxes create the controls, the two syncs then fill them in
    // through the member pointers, and the models' signals are connected last.
    setFixedWidth(kWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    // Lets the content follow the width of the visible area, so captions wrap there and no
    // horizontal bar is needed.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(scroll_);

    auto* content = new QWidget;
    auto* boxes = new QVBoxLayout(content);
    boxes->setContentsMargins(20, 20, 20, 20);
    boxes->setSpacing(16);
    // A braced list is evaluated from left to right, so the boxes are both created and stacked in
    // the order written here.
    for (QWidget* box : {appearanceBox(), safetyBox(), visualizationBox(), biggestFilesBox(), fileListBox(),
                         junkAgesBox(), updatesBox(), resetBox(), supportBox()})
        boxes->addWidget(box);
    boxes->addStretch(1);
    // The content has its layout by now, as setWidget requires; the scroll area takes ownership of
    // it.
    scroll_->setWidget(content);

    syncFromStore();
    syncFromUpdater();
    // One signal for each setting that `syncFromStore` shows. A new setting needs its signal here
    // as well as its control there, or a change made elsewhere would not appear. The loop can take
    // them in one list because all the signals have the same type.
    for (auto changed :
         {&SettingsStore::appearanceModeChanged, &SettingsStore::allowDeletingHiddenFilesChanged,
          &SettingsStore::smallerObjectsThresholdPercentChanged, &SettingsStore::groupHiddenItemsChanged,
          &SettingsStore::biggestFilesLimitChanged, &SettingsStore::sortFoldersToTopChanged,
          &SettingsStore::diagnosticReportsAgeDaysChanged, &SettingsStore::cacheStalenessAgeDaysChanged})
        connect(store_, changed, this, &SettingsView::syncFromStore);
    connect(updater_, &UpdaterViewModel::canCheckForUpdatesChanged, this, &SettingsView::syncFromUpdater);
    connect(updater_, &UpdaterViewModel::automaticallyChecksChanged, this, &SettingsView::syncFromUpdater);
}

SettingsView::~SettingsView() = default;

QSize SettingsView::sizeHint() const {
    // Tall enough for most of the boxes; the column scrolls for the rest.
    return {kWidth, std::min(scroll_->widget()->sizeHint().height(), 760)};
}

QWidget* SettingsView::appearanceBox() {
    QVBoxLayout* layout = column(8);
    layout->addWidget(new ToneLabel(tr("Color scheme"), TextStyle::subheadline, Tone::secondary, this));
    auto* picker = new QWidget(this);
    picker->setAccessibleName(tr("Appearance"));
    picker->setMaximumWidth(260);
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(2);
    appearance_ = new QButtonGroup(this);
    appearance_->setExclusive(true);
    for (Mode mode : SettingsStore::kAllAppearanceModes) {
        auto* segment = new Segment(modeLabel(mode), picker);
        segments->addWidget(segment);
        // The mode's number serves as the button's id, which `syncFromStore` uses to find the
        // segment and the click handler turns back into a mode. No mode may be -1, which Qt takes
        // as a request to choose an id itself.
        appearance_->addButton(segment, int(mode));
    }
    // idClicked comes from a click, not from setChecked, so checking a segment in `syncFromStore`
    // does not reach the store.
    connect(appearance_, &QButtonGroup::idClicked, this,
            [this](int id) { store_->setAppearanceMode(Mode(id)); });
    layout->addWidget(picker);
    return makeBox(tr("Appearance"), layout);
}

QWidget* SettingsView::safetyBox() {
    QVBoxLayout* layout = column(0);
    allowDeletingHidden_ = captionedToggle(
        layout, tr("Allow deleting hidden files and folders"),
        tr("When off, hidden items (dotfiles, .git, config folders) are shown and counted for "
           "accuracy but cannot be added to the cleanup list."),
        this);
    // Connected straight to the store's setter, which works while the store outlives this view.
    // The same holds for the other toggles that the store backs.
    connect(allowDeletingHidden_, &QCheckBox::toggled, store_, &SettingsStore::setAllowDeletingHiddenFiles);
    return makeBox(tr("Safety"), layout);
}

QWidget* SettingsView::visualizationBox() {
    QVBoxLayout* layout = column(6);
    layout->addWidget(new ToneLabel(tr("Smaller objects grouping threshold"), TextStyle::subheadline,
                                    Tone::secondary, this));
    auto* row = new QHBoxLayout;
    threshold_ = new QSlider(Qt::Horizontal, this);
    threshold_->setRange(0, kThresholdTicks);
    // Ten ticks are 0.001, so an arrow key moves the threshold by 0.1 %; a page step of 50 ticks
    // moves it by 0.5 %. The whole slider spans 5 %.
    threshold_->setSingleStep(10);
    threshold_->setPageStep(50);
    threshold_->setAccessibleName(tr("Smaller objects grouping threshold"));
    thresholdText_ = new QLabel(this);
    // A fixed width keeps the slider from changing length as the percentage beside it changes.
    thresholdText_->setFixedWidth(44);
    thresholdText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(threshold_, 1);
    row->addWidget(thresholdText_);
    layout->addLayout(row);
    // Writes only to the store. The percentage label follows when the store reports the change and
    // `syncFromStore` runs.
    connect(threshold_, &QSlider::valueChanged, this,
            [this](int tick) { store_->setSmallerObjectsThresholdPercent(thresholdForTick(tick)); });
    auto* caption =
        new ToneLabel(tr("Children below this fraction of their parent size collapse into a single "
                         "smaller-objects segment in sunburst and treemap views."),
                      TextStyle::caption, Tone::secondary, this);
    caption->setWordWrap(true);
    layout->addWidget(caption);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);
    groupHidden_ = captionedToggle(layout, tr("Group hidden items"),
                                   tr("When on, dotfiles and hidden folders collapse into a single \"Hidden "
                                      "items\" row in all views. Sizes "
                                      "remain fully counted — this is display-only, not deletion. To control "
                                      "whether hidden items can be "
                                      "deleted, see the Safety section above."),
                                   this);
    connect(groupHidden_, &QCheckBox::toggled, store_, &SettingsStore::setGroupHiddenItems);
    return makeBox(tr("Visualization"), layout);
}

QWidget* SettingsView::biggestFilesBox() {
    auto* layout = new QGridLayout;
    // The sentence begins with the number, so "Show top" becomes the label and the row reads "Show
    // top", the number, " items".
    biggestFilesLimit_ =
        sentenceSpinBox(layout, tr("%1 items"), tr("Show top"), int(SettingsStore::kMinBiggestFilesLimit),
                        int(SettingsStore::kMaxBiggestFilesLimit), 50, this);
    connect(biggestFilesLimit_, &QSpinBox::valueChanged, this,
            [this](int value) { store_->setBiggestFilesLimit(value); });
    return makeBox(tr("Biggest Files Panel"), layout);
}

QWidget* SettingsView::fileListBox() {
    QVBoxLayout* layout = column(0);
    sortFoldersToTop_ = captionedToggle(
        layout, tr("Sort folders to top"),
        tr("When on, directories appear above files regardless of the active sort column."), this);
    connect(sortFoldersToTop_, &QCheckBox::toggled, store_, &SettingsStore::setSortFoldersToTop);
    return makeBox(tr("File List"), layout);
}

QWidget* SettingsView::junkAgesBox() {
    QVBoxLayout* layout = column(10);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(10);
    layout->addLayout(grid);
    // Both sentences have words before the number, so the empty fallback label goes unused.
    // Sharing one grid lines the two spin boxes up in a column. The step of 7 moves an age by a
    // week.
    diagnosticAge_ = sentenceSpinBox(grid, tr("Flag Diagnostic Reports older than %1 days"), QString(),
                                     int(SettingsStore::kMinDiagnosticReportsAgeDays),
                                     int(SettingsStore::kMaxDiagnosticReportsAgeDays), 7, this);
    cacheAge_ = sentenceSpinBox(grid, tr("Flag Caches unused for %1 days"), QString(),
                                int(SettingsStore::kMinCacheStalenessAgeDays),
                                int(SettingsStore::kMaxCacheStalenessAgeDays), 7, this);
    connect(diagnosticAge_, &QSpinBox::valueChanged, this,
            [this](int value) { store_->setDiagnosticReportsAgeDays(value); });
    connect(cacheAge_, &QSpinBox::valueChanged, this,
            [this](int value) { store_->setCacheStalenessAgeDays(value); });
    // The main window classifies the shown scan again as soon as an age changes, and puts
    // its safest findings on the cleanup list again: the caption says so.
    auto* caption = new ToneLabel(
        tr("Changes apply at once: System Junk is classified again for the scan on screen, and its "
           "high-confidence findings are put on the cleanup list."),
        TextStyle::caption, Tone::secondary, this);
    caption->setWordWrap(true);
    layout->addWidget(caption);
    return makeBox(tr("System Junk Age Thresholds"), layout);
}

QWidget* SettingsView::updatesBox() {
    QVBoxLayout* layout = column(8);
    // Only built here: `syncFromUpdater` sets whether it is ticked and enabled, and fills in the
    // caption that is created empty below.
    automaticChecks_ = new QCheckBox(tr("Automatically check for updates"), this);
    connect(automaticChecks_, &QCheckBox::toggled, this, &SettingsView::setAutomaticChecks);
    layout->addWidget(automaticChecks_);
    auto* row = new QHBoxLayout;
    checkNow_ = new QPushButton(tr("Check for Updates…"), this);
    // In a dialog, an auto-default button can answer Return pressed in another control, such as a
    // spin box. The reset and donation buttons turn this off for the same reason.
    checkNow_->setAutoDefault(false);
    connect(checkNow_, &QPushButton::clicked, this, &SettingsView::checkForUpdates);
    version_ =
        new ToneLabel(versionText(applicationShortVersion()), TextStyle::caption, Tone::secondary, this);
    version_->setObjectName(QStringLiteral("versionText"));
    row->addWidget(checkNow_);
    row->addStretch(1);
    row->addWidget(version_);
    layout->addLayout(row);
    updatesCaption_ = new ToneLabel(QString(), TextStyle::caption, Tone::secondary, this);
    updatesCaption_->setWordWrap(true);
    layout->addWidget(updatesCaption_);
    return makeBox(tr("Updates"), layout);
}

QWidget* SettingsView::resetBox() {
    auto* row = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new QLabel(tr("Reset scan history & favorites"), this));
    // The defaults are the home folder and the standard folders in it, not the home folder
    // alone.
    auto* caption = new ToneLabel(tr("Restores favorites to the default (your home folder and your standard "
                                     "folders such as Documents and "
                                     "Downloads), forgets every drive's last-scan record, clears the cleanup "
                                     "list, and returns to the drive "
                                     "gallery. Settings in this window are not affected."),
                                  TextStyle::caption, Tone::secondary, this);
    caption->setWordWrap(true);
    texts->addWidget(caption);
    // The texts take all the spare width, which leaves the button at its own size on the right.
    row->addLayout(texts, 1);
    reset_ = new QPushButton(tr("Reset…"), this);
    reset_->setAutoDefault(false);
    reset_->setObjectName(QStringLiteral("resetButton"));
    connect(reset_, &QPushButton::clicked, this, &SettingsView::requestReset);
    row->addWidget(reset_, 0, Qt::AlignVCenter);
    return makeBox(tr("Reset"), row);
}

QWidget* SettingsView::supportBox() {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new SymbolLabel(Symbol::cupAndSaucer, Accent::orange, 20, this), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new QLabel(tr("Quorvane is donationware"), this));
    auto* caption =
        new ToneLabel(tr("Free to use. If it's earned its keep, a coffee keeps development going."),
                      TextStyle::caption, Tone::secondary, this);
    caption->setWordWrap(true);
    texts->addWidget(caption);
    row->addLayout(texts, 1);
    donate_ = new QPushButton(tr("Buy Me a Coffee…"), this);
    donate_->setAutoDefault(false);
    connect(donate_, &QPushButton::clicked, this, &SettingsView::openDonationPage);
    row->addWidget(donate_, 0, Qt::AlignVCenter);
    return makeBox(tr("Support Quorvane"), row);
}

void SettingsView::syncFromStore() {
    // Controls show the stored values with their signals blocked: a slider or spin box would
    // otherwise write back a rounded or clamped value, changing a setting by merely showing it.
    {
        // The group is blocked, not the segment, because the group's signal is the one connected
        // to the store. A mode without a segment leaves the choice as it was.
        const QSignalBlocker blocker(appearance_);
        if (QAbstractButton* segment = appearance_->button(int(store_->appearanceMode())))
            segment->setChecked(true);
    }
    for (auto [toggle, value] : {std::pair{allowDeletingHidden_, store_->allowDeletingHiddenFiles()},
                                 std::pair{groupHidden_, store_->groupHiddenItems()},
                                 std::pair{sortFoldersToTop_, store_->sortFoldersToTop()}}) {
        // Blocked for one turn of the loop: the blocker's destructor lets the signals through
        // again. The box still redraws, since that does not depend on its signals.
        const QSignalBlocker blocker(toggle);
        toggle->setChecked(value);
    }
    {
        const QSignalBlocker blocker(threshold_);
        // A stored 0.02503 lands on tick 250. Unblocked, the slider would report that tick and the
        // store would receive 0.025.
        threshold_->setValue(tickForThreshold(store_->smallerObjectsThresholdPercent()));
    }
    // Taken from the stored value, not from the slider: for a stored 0.08 the slider stops at tick
    // 500, its 5 % end, while the text reads "8.0%".
    thresholdText_->setText(thresholdPercentText(store_->smallerObjectsThresholdPercent()));
    for (auto [spin, value] : {std::pair{biggestFilesLimit_, store_->biggestFilesLimit()},
                               std::pair{diagnosticAge_, store_->diagnosticReportsAgeDays()},
                               std::pair{cacheAge_, store_->cacheStalenessAgeDays()}}) {
        const QSignalBlocker blocker(spin);
        // setValue keeps the number within the spin box's range; the blocker stops such a
        // corrected number from being stored.
        spin->setValue(int(value));
    }
}

void SettingsView::syncFromUpdater() {
    const QString domain = updater_->updateSourceDomain();
    const bool hasSource = !domain.isEmpty();
    {
        const QSignalBlocker blocker(automaticChecks_);
        automaticChecks_->setChecked(updater_->automaticallyChecks());
    }
    // Without an update source nothing can be checked: the controls stay off and the caption
    // claims no checks.
    automaticChecks_->setEnabled(hasSource);
    // Needs both a source and the updater's consent, so the button can be off while the checkbox
    // above stays usable. A change of either kind of state reported by the model brings control
    // back here.
    checkNow_->setEnabled(hasSource && updater_->canCheckForUpdates());
    const QString privacy = tr("No usage data or system information is sent.");
    updatesCaption_->setText(hasSource
                                 ? tr("Quorvane checks %1 for new versions.").arg(domain) + u' ' + privacy
                                 : tr("This build has no update source, so Quorvane never checks for new "
                                      "versions.") +
                                       u' ' + privacy);
}

// Runs for the user's clicks and not for `syncFromUpdater`, which blocks the checkbox while
// setting it.
void SettingsView::setAutomaticChecks(bool value) {
    // The updater keeps the flag; the model mirrors it once it is set.
    updater_->updater().setAutomaticallyChecksForUpdates(value);
    updater_->setAutomaticallyChecks(value);
}

void SettingsView::checkForUpdates() {
    // Asked again at the click, because the button's enabled state is only as recent as the last
    // `syncFromUpdater`.
    if (updater_->canCheckForUpdates())
        updater_->updater().checkForUpdates();
}

void SettingsView::requestReset() {
    // One question at a time. The pointer is a QPointer, so it becomes null once the closed alert
    // has been deleted, and the next click can ask again.
    if (resetAlert_)
        return;
    auto* alert = new QMessageBox(QMessageBox::Warning, tr("Reset scan history and favorites?"),
                                  tr("Reset scan history and favorites?"), QMessageBox::NoButton, this);
    alert->setInformativeText(
        tr("Favorites return to the default (your home folder and your standard folders) "
           "and all scan records are removed. Your settings are kept. This cannot be undone."));
    QPushButton* confirm = alert->addButton(tr("Reset"), QMessageBox::DestructiveRole);
    QPushButton* cancel = alert->addButton(tr("Cancel"), QMessageBox::RejectRole);
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    // open() returns at once, so the alert must outlive this function. It deletes itself on
    // closing, and being a child of the view it goes with the view if that is destroyed first.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    // The signal comes for Cancel too, so the clicked button is compared with the confirming one.
    // With an empty reset function the alert just closes.
    connect(alert, &QMessageBox::buttonClicked, this, [this, confirm](QAbstractButton* clicked) {
        if (clicked == confirm && onResetFileData_)
            onResetFileData_();
    });
    resetAlert_ = alert;
    alert->open();
}

void SettingsView::openDonationPage() {
    // The tag is added as the query item "src=qv-settings". The result goes to `openUrl_`, which
    // the constructor points at the desktop's own URL handler.
    const QUrl url = donationPageUrl(QStringLiteral("qv-settings"));
    if (url.isValid())
        openUrl_(url);
}

} // namespace qv
