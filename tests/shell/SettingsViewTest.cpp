/*
 * Tests the settings window against a real SettingsStore on a temporary ini file, in both
 * directions: values set in the store must show in the controls, and controls must write the store
 * within their limits, without the window writing anything merely by opening. The update section
 * is driven through an UpdaterViewModel, either with no service or with a fake one that logs its
 * calls. The reset runs through an alert and ends in a callback that the fixture counts. Most
 * tests call makeView first, since the control accessors need a view.
 */
#include "ShellTestAccess.h"

#include "model/SettingsStore.h"
#include "model/UpdaterViewModel.h"
#include "shell/SettingsControls.h"
#include "shell/SettingsView.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

// An update service with a source, recording the calls made of it.
class FakeUpdater : public SoftwareUpdater {
public:
    // The log belongs to the caller and must exist for as long as calls can reach this object.
    explicit FakeUpdater(std::vector<std::string>* log) : log_(log) {}
    bool canCheckForUpdates() const override { return canCheck; }
    bool automaticallyChecksForUpdates() const override { return automatic; }
    // Logged so that a test can compare this moment with the model's own change signal.
    void setAutomaticallyChecksForUpdates(bool value) override {
        automatic = value;
        log_->push_back(value ? "updater on" : "updater off");
    }
    void checkForUpdates() override { log_->push_back("check"); }
    // Kept so that a test can call it and play an updater whose readiness changes.
    void setCanCheckObserver(std::function<void(bool)> observer) override {
        this->observer = std::move(observer);
    }
    std::string updateSourceDomain() const override { return "updates.example"; }

    bool canCheck = true;
    bool automatic = true;
    std::function<void(bool)> observer;

private:
    std::vector<std::string>* log_;
};

class SettingsViewTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString settingsFile() const { return dir.filePath("settings.ini"); }

    // Puts a value in the file before a store opens it. The QSettings saves when it goes out of
    // scope, so the value is in place once this returns.
    void writeStored(const QString& key, const QVariant& value) {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue(key, value);
    }

    // Builds the store, then the view model, then the view, which receives plain pointers to the
    // first two. Without a service the view model is made without an update source. Meant for one
    // call per test: a second would replace the store while the old view still pointed to it.
    SettingsView& makeView(std::unique_ptr<SoftwareUpdater> service = nullptr) {
        store = std::make_unique<SettingsStore>(settingsFile());
        updater = service ? std::make_unique<UpdaterViewModel>(std::move(service))
                          : std::make_unique<UpdaterViewModel>();
        view = std::make_unique<SettingsView>(updater.get(), store.get(), [this] { ++resets; });
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return *view;
    }

    // Needs a view, so makeView has to come first.
    ShellTestAccess::SettingsControls controls() { return ShellTestAccess::controls(*view); }

    // Opens the reset alert and clicks its button with that text.
    void answerReset(const QString& answer) {
        // The click must return while the alert is still open, or the lines after it could not
        // find and answer it. An answer that no button carries clicks nothing and leaves the alert
        // standing.
        controls().reset->click();
        QMessageBox* alert = ShellTestAccess::resetAlert(*view);
        ASSERT_NE(alert, nullptr);
        for (QAbstractButton* button : alert->buttons())
            if (button->text() == answer)
                button->click();
    }

    // Members are destroyed in reverse order: the view goes before the view model and the store it
    // points to, and the folder goes last, after the store that uses a file in it.
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<UpdaterViewModel> updater;
    std::unique_ptr<SettingsView> view;
    int resets = 0;
};

TEST_F(SettingsViewTest, OpeningTheWindowChangesNoStoredValue) {
    // Chosen to lie off the controls' steps: the slider counts in units of 0.0001, so 0.012345
    // falls at 123.45, and 237 is no multiple of 50. A control that wrote back its rounded value
    // would change the store.
    writeStored("smallerObjectsThresholdPercent", 0.012345);
    writeStored("biggestFilesLimit", 237);
    writeStored("diagnosticReportsAgeDays", 40);
    // Made here instead of in makeView so that the spies are listening before the window opens.
    store = std::make_unique<SettingsStore>(settingsFile());
    QSignalSpy threshold(store.get(), &SettingsStore::smallerObjectsThresholdPercentChanged);
    QSignalSpy limit(store.get(), &SettingsStore::biggestFilesLimitChanged);
    UpdaterViewModel updates;
    SettingsView opened(&updates, store.get(), [] {});
    opened.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&opened));
    QCoreApplication::processEvents();

    const auto shown = ShellTestAccess::controls(opened);
    EXPECT_EQ(shown.threshold->value(), 123) << "the nearest tick";
    EXPECT_EQ(shown.thresholdText->text(), "1.2%");
    EXPECT_EQ(shown.biggestFilesLimit->value(), 237);
    EXPECT_EQ(store->smallerObjectsThresholdPercent(), 0.012345);
    EXPECT_EQ(store->biggestFilesLimit(), 237);
    EXPECT_EQ(threshold.count(), 0);
    EXPECT_EQ(limit.count(), 0);
    // Reads the stored value back through separate settings, apart from what the store remembers.
    QSettings file(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(file.value("smallerObjectsThresholdPercent").toDouble(), 0.012345);
}

TEST_F(SettingsViewTest, ChangesMadeElsewhereShowAtOnce) {
    makeView();
    store->setSmallerObjectsThresholdPercent(0.03);
    store->setBiggestFilesLimit(400);
    store->setAppearanceMode(SettingsStore::AppearanceMode::dark);
    store->setGroupHiddenItems(false);
    store->setAllowDeletingHiddenFiles(true);
    store->setCacheStalenessAgeDays(28);
    EXPECT_EQ(controls().threshold->value(), 300);
    EXPECT_EQ(controls().thresholdText->text(), "3.0%");
    EXPECT_EQ(controls().biggestFilesLimit->value(), 400);
    // The button ids are the values of the enum, which also lets the light button be looked up by
    // its mode further down.
    EXPECT_EQ(controls().appearance->checkedId(), int(SettingsStore::AppearanceMode::dark));
    EXPECT_FALSE(controls().groupHidden->isChecked());
    EXPECT_TRUE(controls().allowDeletingHidden->isChecked());
    EXPECT_EQ(controls().cacheAge->value(), 28);
    EXPECT_EQ(store->smallerObjectsThresholdPercent(), 0.03) << "showing it wrote nothing back";
}

TEST_F(SettingsViewTest, ControlsWriteTheStoreWithinTheirBoundsAndSteps) {
    makeView();
    const auto c = controls();

    // The top is tick 500, which stands for 0.05. The doubles are compared exactly, so a tick has
    // to become the very value of the literal; dividing it by 10000 does that, while multiplying
    // by 0.0001 may be off in the last digit.
    c.threshold->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(store->smallerObjectsThresholdPercent(), 0.05) << "the fraction, exactly, not a percentage";
    EXPECT_EQ(c.thresholdText->text(), "5.0%");
    c.threshold->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(store->smallerObjectsThresholdPercent(), 0.0);
    EXPECT_EQ(c.thresholdText->text(), "0.0%");
    c.threshold->setValue(250);
    EXPECT_EQ(store->smallerObjectsThresholdPercent(), 0.025);
    EXPECT_EQ(c.thresholdText->text(), "2.5%");

    // One spin box with the store getter it should feed. The start is the default, up is the value
    // after one step up, and down the value after two steps down from there: 30, 37, then 30 and
    // 23.
    struct Step {
        QSpinBox* spin;
        qint64 (SettingsStore::*read)() const;
        int start, up, down, minimum, maximum;
    };
    for (const Step& step :
         {Step{c.biggestFilesLimit, &SettingsStore::biggestFilesLimit, 200, 250, 150, 50, 1000},
          Step{c.diagnosticAge, &SettingsStore::diagnosticReportsAgeDays, 30, 37, 23, 7, 365},
          Step{c.cacheAge, &SettingsStore::cacheStalenessAgeDays, 14, 21, 7, 7, 90}}) {
        EXPECT_EQ(step.spin->value(), step.start);
        step.spin->stepUp();
        EXPECT_EQ((store.get()->*step.read)(), step.up);
        step.spin->stepDown();
        step.spin->stepDown();
        EXPECT_EQ((store.get()->*step.read)(), step.down);
        // Far beyond the limit on purpose: the box must hold the value at its maximum, and one
        // more step up must not move it. The same is then tried below the minimum.
        step.spin->setValue(step.maximum + 500);
        EXPECT_EQ((store.get()->*step.read)(), step.maximum);
        step.spin->stepUp();
        EXPECT_EQ((store.get()->*step.read)(), step.maximum);
        step.spin->setValue(step.minimum - 500);
        EXPECT_EQ((store.get()->*step.read)(), step.minimum);
    }

    // The setting is on by default, so a single click turns it off.
    c.sortFoldersToTop->click();
    EXPECT_FALSE(store->sortFoldersToTop());
    c.appearance->button(int(SettingsStore::AppearanceMode::light))->click();
    EXPECT_EQ(store->appearanceMode(), SettingsStore::AppearanceMode::light);
}

TEST_F(SettingsViewTest, TypingADayCountWritesItOnceWhenDone) {
    makeView();
    // Counts writes rather than comparing values, because a passing write of a half-typed number
    // would leave no trace in the final value.
    QSignalSpy changes(store.get(), &SettingsStore::diagnosticReportsAgeDaysChanged);
    QSpinBox* spin = controls().diagnosticAge;
    spin->setFocus();
    // The default is selected so that typing replaces it instead of adding digits to it.
    spin->selectAll();
    // On the way to 365 the box reads 36, which lies within 7 to 365. A box that reported while
    // typing would store it and start work for an age nobody chose.
    QTest::keyClicks(spin, "365");
    EXPECT_EQ(changes.count(), 0) << "nothing while typing";
    QTest::keyClick(spin, Qt::Key_Return);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(store->diagnosticReportsAgeDays(), 365);
}

TEST_F(SettingsViewTest, ResetAsksFirstAndOnlyResetRunsTheReset) {
    makeView();
    // Moved away from its default of 200, so a reset that also cleared the settings would be
    // noticed at the end.
    store->setBiggestFilesLimit(500);

    controls().reset->click();
    QMessageBox* alert = ShellTestAccess::resetAlert(*view);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Reset scan history and favorites?");
    EXPECT_EQ(alert->defaultButton()->text(), "Cancel");
    QTest::keyClick(alert, Qt::Key_Escape);
    // Lets a deletion put off with deleteLater happen; until then the dismissed alert could still
    // be found.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(ShellTestAccess::resetAlert(*view), nullptr) << "Escape cancels";

    answerReset("Cancel");
    EXPECT_EQ(resets, 0);
    answerReset("Reset");
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(store->biggestFilesLimit(), 500) << "settings are kept";
}

TEST_F(SettingsViewTest, TheCaptionsSayWhatAnAgeChangeAndTheResetReallyDo) {
    makeView();
    QStringList texts;
    // Gathers the text of the window's labels, so the checks hold whichever label carries a
    // sentence.
    for (QLabel* label : view->findChildren<QLabel*>())
        texts << label->text();
    const QString all = texts.join('\n');
    // The junk panel classifies again as soon as an age changes, and pre-selects.
    EXPECT_FALSE(all.contains("next System Junk classification"));
    EXPECT_TRUE(all.contains("Changes apply at once: System Junk is classified again"));
    EXPECT_TRUE(all.contains("put on the cleanup list"));
    // The default favourites are the home folder and the standard folders.
    EXPECT_FALSE(all.contains("(your home folder)"));
    EXPECT_TRUE(all.contains("your home folder and your standard folders"));

    controls().reset->click();
    QMessageBox* alert = ShellTestAccess::resetAlert(*view);
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->informativeText().startsWith(
        "Favorites return to the default (your home folder and your standard folders)"));
    // Closes the alert as a cancel would, without running the reset.
    alert->reject();
}

TEST_F(SettingsViewTest, WithoutAnUpdateSourceTheUpdateControlsAreOffAndClaimNoChecks) {
    makeView();
    EXPECT_FALSE(controls().automaticChecks->isEnabled());
    // Unchecked as well as disabled, since a ticked box would claim checks that cannot happen.
    EXPECT_FALSE(controls().automaticChecks->isChecked());
    EXPECT_FALSE(controls().checkNow->isEnabled());
    EXPECT_TRUE(controls().updatesCaption->text().contains("never checks"));
    EXPECT_TRUE(controls().updatesCaption->text().endsWith("No usage data or system information is sent."));

    // An empty version shows a dash in place of the number, not a bare word.
    EXPECT_EQ(versionText(""), "Version —");
    EXPECT_EQ(versionText("2.4.1"), "Version 2.4.1");
    EXPECT_FALSE(applicationShortVersion().isEmpty()) << "the build passes its version";
    EXPECT_EQ(controls().version->text(), versionText(applicationShortVersion()));
}

TEST_F(SettingsViewTest, TheUpdaterFlagIsSetBeforeTheModelAndChecksFollowTheUpdater) {
    std::vector<std::string> log;
    auto service = std::make_unique<FakeUpdater>(&log);
    // Taken before the service is moved into the view model, which owns it from then on; the
    // pointer is good while the view model lives.
    FakeUpdater* fake = service.get();
    makeView(std::move(service));
    ASSERT_TRUE(controls().automaticChecks->isEnabled());
    ASSERT_TRUE(controls().automaticChecks->isChecked());
    EXPECT_TRUE(
        controls().updatesCaption->text().startsWith("Quorvane checks updates.example for new versions."));
    // Connected after the view exists and writing to the same log as the fake, so one list shows
    // which of the two came first.
    QObject::connect(updater.get(), &UpdaterViewModel::automaticallyChecksChanged,
                     [&] { log.push_back(updater->automaticallyChecks() ? "model on" : "model off"); });

    controls().automaticChecks->click();
    // The updater has to hold the new value before the model announces it, so that a listener
    // asking the updater gets the same answer.
    EXPECT_EQ(log, (std::vector<std::string>{"updater off", "model off"}));
    EXPECT_FALSE(controls().automaticChecks->isChecked());

    controls().checkNow->click();
    EXPECT_EQ(log.back(), "check");
    // The fake's canCheck stays true throughout, so the button has to follow the value handed to
    // the observer.
    fake->observer(false);
    EXPECT_FALSE(controls().checkNow->isEnabled());
    fake->observer(true);
    EXPECT_TRUE(controls().checkNow->isEnabled());
}

TEST_F(SettingsViewTest, TheDonationButtonOpensThePageNamingTheSettingsWindow) {
    makeView();
    std::vector<QUrl> opened;
    // Records the address instead of opening a browser, and reports success.
    ShellTestAccess::setUrlOpener(*view, [&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    controls().donate->click();
    ASSERT_EQ(opened.size(), 1u);
    // The src parameter tells the page where the visitor came from; the next line shows that the
    // name passed in is the one that ends up there.
    EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue("src"), "qv-settings");
    EXPECT_EQ(QUrlQuery(donationPageUrl("qv-help-menu")).queryItemValue("src"), "qv-help-menu");
}

} // namespace
} // namespace qv
