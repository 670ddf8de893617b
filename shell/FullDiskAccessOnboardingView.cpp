/*
 * Lays out a sheet with a symbol, a title, an explanation, two reassuring lines and one or two
 * buttons. The settings link decides whether the first button exists; it goes through
 * openSettings, which opens the link and then dismisses, while the other button dismisses
 * directly. The buttons colour themselves from their parent's palette and do so again whenever the
 * palette changes.
 */
#include "shell/FullDiskAccessOnboardingView.h"

#include "shell/ToneLabel.h"

#include <QDesktopServices>
#include <QEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr int kTextWidth = 400;

// The sheet's two button looks, kept across palette changes: the one that stands out,
// filled with the selection colour and a little larger, and a quiet one with its text in
// the secondary tone.
class SheetButton : public QPushButton {
public:
    enum class Look { prominent, secondary };

    SheetButton(Look look, const QString& text, QWidget* parent) : QPushButton(text, parent), look_(look) {
        // In a dialog an auto-default button would answer the Return key while it has the focus.
        setAutoDefault(false);
        if (look_ == Look::prominent) {
            QFont larger = font();
            larger.setPointSizeF(larger.pointSizeF() * 1.1);
            setFont(larger);
            // The hint is read after the larger font is set, so the 8 extra pixels come on top of
            // the height that font needs.
            setMinimumHeight(sizeHint().height() + 8);
        }
        apply();
    }

protected:
    void changeEvent(QEvent* event) override {
        QPushButton::changeEvent(event);
        // setPalette in apply() sends a palette change back to this button. Without the flag that
        // event would start apply() again from inside itself.
        if (event->type() == QEvent::PaletteChange && !applying_)
            apply();
    }

private:
    void apply() {
        applying_ = true;
        // The source colours come from the parent, because this button's own palette already holds
        // what an earlier apply() wrote. Roles set that way no longer follow the parent, which is
        // why each palette change has to write them again.
        const QPalette inherited = parentWidget() ? parentWidget()->palette() : QPalette();
        QPalette own = palette();
        if (look_ == Look::prominent) {
            own.setColor(QPalette::Button, inherited.color(QPalette::Highlight));
            own.setColor(QPalette::ButtonText, inherited.color(QPalette::HighlightedText));
        } else {
            own.setColor(QPalette::ButtonText, toneColor(inherited, Tone::secondary));
        }
        setPalette(own);
        applying_ = false;
    }

    Look look_;
    bool applying_ = false;
};

} // namespace

QString FullDiskAccessOnboardingView::explanationMarkdown() {
    return tr("Without Full Disk Access, Quorvane can't scan protected folders (Mail, Safari data, and other "
              "sandboxed app locations). Those areas show up as **Inaccessible Space** in the map.");
}

FullDiskAccessOnboardingView::FullDiskAccessOnboardingView(std::function<void()> onDismiss,
                                                           std::optional<QUrl> settingsUrl, QWidget* parent)
    : StartupSheet(parent), onDismiss_(std::move(onDismiss)), settingsUrl_(std::move(settingsUrl)),
      openUrl_([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    setMinimumWidth(500);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(36, 36, 36, 36);
    layout->setSpacing(24);

    addSheetSymbol(layout, Symbol::lockShield, Accent::blue, this);

    auto* header = new QVBoxLayout;
    header->setSpacing(8);
    addSheetTitle(header, tr("Grant Full Disk Access for\nMore Complete Scans"), this);
    auto* explanation = new ToneLabel(QString(), TextStyle::body, Tone::secondary, this);
    explanation->setObjectName(QStringLiteral("explanation"));
    // The format has to be named: automatic detection recognises HTML but not Markdown, and the
    // asterisks would show as text.
    explanation->setTextFormat(Qt::MarkdownText);
    explanation->setText(explanationMarkdown());
    explanation->setWordWrap(true);
    explanation->setAlignment(Qt::AlignHCenter);
    // As wide as the text may get, so that it wraps at that width and not at its own hint.
    explanation->setFixedWidth(kTextWidth);
    header->addWidget(explanation, 0, Qt::AlignHCenter);
    layout->addLayout(header);

    auto* reassurance = new QWidget(this);
    // The same fixed width as the explanation, so the centred rows start at the left edge of its
    // text block.
    reassurance->setFixedWidth(kTextWidth);
    auto* rows = new QVBoxLayout(reassurance);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    for (const QString& text :
         {tr("System Junk Detection works without Full Disk Access — it only needs ~/Library/, which is "
             "always "
             "readable."),
          tr("Scans proceed regardless — restricted paths are counted in Inaccessible Space.")})
        rows->addWidget(symbolTextRow(Symbol::checkmarkCircleFill, Accent::green, text, reassurance));
    layout->addWidget(reassurance, 0, Qt::AlignHCenter);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    if (settingsUrl_) {
        // The doubled ampersand shows as a single one; alone it would be read as the mark of a
        // mnemonic key.
        openSettingsButton_ =
            new SheetButton(SheetButton::Look::prominent, tr("Open Privacy && Security Settings"), this);
        connect(openSettingsButton_, &QPushButton::clicked, this,
                &FullDiskAccessOnboardingView::openSettings);
        buttons->addWidget(openSettingsButton_, 0, Qt::AlignHCenter);
    }
    continueButton_ =
        new SheetButton(SheetButton::Look::secondary, tr("Continue Without Full Disk Access"), this);
    connect(continueButton_, &QPushButton::clicked, this, [this] {
        if (onDismiss_)
            onDismiss_();
    });
    buttons->addWidget(continueButton_, 0, Qt::AlignHCenter);
    layout->addLayout(buttons);
}

FullDiskAccessOnboardingView::~FullDiskAccessOnboardingView() = default;

void FullDiskAccessOnboardingView::openSettings() {
    // Whether or not the link opens, the sheet has done its part.
    if (settingsUrl_)
        openUrl_(*settingsUrl_);
    // Dismissing comes last because the host closes the sheet in this call, so no member is read
    // after it. The check matters as well: calling an empty std::function throws.
    if (onDismiss_)
        onDismiss_();
}

} // namespace qv
