/*
 * Drives a dictation through hand-emitted backend signals and checks which text is typed, which
 * phase the voice input is in, and what the bars and buttons show. Harness gives the voice input a
 * factory that makes one scripted backend per start and keeps a weak pointer to each, so a test
 * can emit listening, result or startFailed on the newest one. Text reaches the test only through
 * the callback given to finish, which appends it to a list. A start has to come before the first
 * emit, because there is no newest backend until then. The view test uses the same harness with
 * two projects, of which only one owns the dictating tab.
 */
#include "Quorvel/Terminal/TerminalSessions.h"
#include "QuorvelCore/Agents/ClaudeHooks.h"
#include "Quorvel/Terminal/VoiceInput.h"
#include "Quorvel/Terminal/VoiceViews.h"

#include "support/EnvironmentGuard.h"
#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThread>

using namespace quorvel;
using namespace quorvel::test;
using Phase = VoiceInput::Phase;

namespace {

// A recogniser the test drives by hand.
struct ScriptedBackend : VoiceBackend {
    std::optional<QString> problem;
    // Points to a counter in the harness, so the count can still be read after the voice input has
    // destroyed this backend.
    int *endAudioCalls;
    explicit ScriptedBackend(int *calls) : endAudioCalls(calls) {}
    std::optional<QString> problemBeforeStart() override { return problem; }
    void start() override {}
    void endAudio() override { ++*endAudioCalls; }
    void cancel() override {}
};

struct Harness {
    // The voice input owns the backends through the unique_ptr it gets from the factory. A
    // QPointer turns null when its backend is deleted, which is how current() notices that one is
    // gone.
    QList<QPointer<ScriptedBackend>> backends;
    // Stands in for a backend the voice input already let go of: what it emits reaches no one.
    int spareCalls = 0;
    ScriptedBackend spare{&spareCalls};
    std::optional<QString> nextProblem;
    int endAudioCalls = 0;
    QStringList delivered;
    // The factory uses backends, nextProblem and endAudioCalls through this. They are declared
    // above voice, so they exist before it and are destroyed after it.
    VoiceInput voice{[this] {
        auto backend = std::make_unique<ScriptedBackend>(&endAudioCalls);
        // The problem is copied when the backend is made, so a test has to set nextProblem before
        // it calls start.
        backend->problem = nextProblem;
        backends << backend.get();
        return backend;
    }};
    QUuid tab = QUuid::createUuid();

    // The tests that need this delay to run out wait for 120 or 150, well past 60.
    Harness() { voice.setFinishDelay(60); }
    // Falls back to the spare once the newest backend is deleted, so a late emit in a script never
    // touches freed memory. The list must not be empty, since last() needs an element.
    ScriptedBackend &current() { return backends.last() ? *backends.last() : spare; }
    void finish()
    {
        voice.finish([this](const QString &text) { delivered << text; });
    }
};

} // namespace

TEST(VoiceInput, DictationFromStartToTypedText)
{
    Harness h;
    h.voice.start(h.tab);
    EXPECT_EQ(h.voice.phase(), Phase::starting);
    EXPECT_TRUE(h.voice.isActive(h.tab));
    emit h.current().listening();
    EXPECT_EQ(h.voice.phase(), Phase::listening);
    // In these scripts the first flag keeps a sentence for good, the second marks the last result
    // and the third reports a failure. A result without flags is replaced by the one after it.
    emit h.current().result("Hello", false, false, false);
    emit h.current().result("Hello world.", true, false, false);
    emit h.current().result("Next\nstep", false, false, false);
    // "Hello" gave way to the kept "Hello world.", and the provisional "Next\nstep" follows after
    // one space.
    EXPECT_EQ(h.voice.transcript().text(), "Hello world. Next\nstep");
    h.finish();
    EXPECT_EQ(h.voice.phase(), Phase::finishing);
    EXPECT_EQ(h.endAudioCalls, 1);
    // The last result replaces the provisional "Next\nstep" and ends the dictation at once,
    // without waiting for the finish delay.
    emit h.current().result("Next step now", false, true, false);
    EXPECT_EQ(h.delivered, (QStringList{"Hello world. Next step now"}));
    EXPECT_EQ(h.voice.phase(), Phase::idle);
    EXPECT_FALSE(h.voice.tabID());
    // Waiting 120 passes the delay of 60, so a timer that still had text to deliver would add a
    // second entry.
    runEventLoop(120);
    EXPECT_EQ(h.delivered.size(), 1) << "the timer finds nothing left to do";
}

TEST(VoiceInput, EndingsThatTypeNothingOrLateResults)
{
    // Each script runs after a start on a fresh harness. The two fields after it are the text that
    // must have been typed and the problem that must remain.
    struct Case {
        const char *name;
        std::function<void(Harness &)> script;
        QStringList delivered;
        std::optional<QString> problem;
    };
    const Case cases[] = {
        {"finish while starting", [](Harness &h) { h.finish(); }, {}, std::nullopt},
        {"two finishes", [](Harness &h) {
             emit h.current().listening();
             emit h.current().result("words", false, false, false);
             h.finish();
             // The second finish drops the words: although "words" was heard, nothing is
             // delivered.
             h.finish();
         }, {}, std::nullopt},
        {"the timer, then a late final result", [](Harness &h) {
             emit h.current().listening();
             emit h.current().result("kept", false, false, false);
             h.finish();
             // No last result comes, so the finish delay runs out and delivers "kept" as it
             // stands. The result emitted afterwards must add nothing.
             runEventLoop(150);
             emit h.current().result("too late", false, true, false);
         }, {"kept"}, std::nullopt},
        {"only spaces and controls", [](Harness &h) {
             emit h.current().listening();
             emit h.current().result(" \n\t ", false, false, false);
             h.finish();
             // Line breaks, tabs, spaces and a zero-width space leave nothing to type, so the
             // callback must not be given any text.
             emit h.current().result(" \u200b ", false, true, false);
         }, {}, std::nullopt},
        {"a failure after words", [](Harness &h) {
             emit h.current().listening();
             emit h.current().result("still here", false, false, false);
             // With words already heard, a failure leaves the phase at listening and sets no
             // problem, so the user can still finish and keep them.
             emit h.current().result(QString(), false, false, true);
             EXPECT_EQ(h.voice.phase(), Phase::listening);
             h.finish();
             runEventLoop(150);
         }, {"still here"}, std::nullopt},
        {"a failure before any word", [](Harness &h) {
             emit h.current().listening();
             emit h.current().result(QString(), false, false, true);
         }, {}, VoiceInput::stoppedProblem},
        {"the microphone refused", [](Harness &h) { emit h.current().startFailed("it is busy."); }, {},
         QString("The microphone couldn't start: it is busy.")},
        {"a second start overtakes the first", [](Harness &h) {
             // The second start may delete the first backend, hence the weak pointer and the check
             // before the emit. If it is still alive, its signal must not move the new dictation
             // out of starting.
             QPointer<ScriptedBackend> first = &h.current();
             h.voice.start(h.tab);
             if (first)
                 emit first->listening();
             EXPECT_EQ(h.voice.phase(), Phase::starting);
             emit h.current().listening();
             // The last result arrives before finish here. The text has to be held until finish
             // supplies the callback.
             emit h.current().result("second", false, true, false);
             h.finish();
             runEventLoop(150);
         }, {"second"}, std::nullopt},
    };
    for (const Case &c : cases) {
        Harness h;
        h.voice.start(h.tab);
        c.script(h);
        // Shorter than the finish delay of 60, so a script that depends on the timer has to wait
        // for it itself.
        runEventLoop(20);
        EXPECT_EQ(h.delivered, c.delivered) << c.name;
        EXPECT_EQ(h.voice.problem(), c.problem) << c.name;
        // A case that expects a problem must end idle. For the others the phase is compared with
        // itself, which leaves it open.
        EXPECT_EQ(h.voice.phase(), c.problem ? Phase::idle : h.voice.phase()) << c.name;
    }

    Harness refused;
    // A problem reported before the start keeps the dictation from beginning: the phase stays idle
    // and the problem is there to show.
    refused.nextProblem = VoiceInput::modelProblem;
    refused.voice.start(refused.tab);
    EXPECT_EQ(refused.voice.phase(), Phase::idle);
    EXPECT_EQ(refused.voice.problem(), VoiceInput::modelProblem);
    refused.nextProblem.reset();
    refused.voice.start(refused.tab);
    EXPECT_FALSE(refused.voice.problem()) << "a start clears the problem";
}

TEST(VoiceViews, ShownOnlyInTheDictatingProject)
{
    TempDir dir;
    // The data folder is redirected before the hooks folder is prepared and the sessions are made.
    // The guard is declared after dir, so the environment is restored before the folder goes.
    EnvironmentGuard environment("QUORVEL_DATA_DIR", dir.mkdir("data"));
    TerminalSessions sessions(ClaudeHooks::prepareHooksFolder());
    Project a, b;
    a.id = QUuid::createUuid();
    b.id = QUuid::createUuid();
    // The tab belongs to project a, which is why only barA and buttonA react to a dictation in it.
    const QUuid tab = sessions.addTab(a, std::nullopt).id;
    Harness h;
    int toggles = 0;
    VoiceBar barA(a, h.voice, sessions, [&] { ++toggles; });
    VoiceBar barB(b, h.voice, sessions, [&] { ++toggles; });
    VoiceButton buttonA(a, h.voice, sessions, [&] { ++toggles; });
    VoiceButton buttonB(b, h.voice, sessions, [&] { ++toggles; });
    EXPECT_TRUE(barA.isHidden());

    h.voice.start(tab);
    EXPECT_EQ(VoiceBar::words(h.voice), "Starting the microphone…");
    EXPECT_FALSE(barA.isHidden());
    EXPECT_TRUE(barB.isHidden());
    EXPECT_EQ(buttonA.text(), "Stop and Type");
    EXPECT_EQ(buttonB.text(), "Talk");
    EXPECT_EQ(buttonB.toolTip(), "Talk instead of typing (Ctrl+Alt+V). It stays on this computer.");
    emit h.current().listening();
    EXPECT_EQ(VoiceBar::words(h.voice), "Listening… say what you want to type");
    EXPECT_TRUE(barA.findChild<QPushButton *>()->isEnabled());
    h.finish();
    // Finishing with no words heard leaves only the ellipsis to show.
    EXPECT_EQ(VoiceBar::words(h.voice), "…");

    // Closing the tab hides the row although the dictation still runs.
    h.voice.start(tab);
    sessions.removeTab(tab, a.id);
    EXPECT_TRUE(barA.isHidden());
    EXPECT_EQ(buttonA.text(), "Talk");

    // A problem shows in every bar; OK in one clears it everywhere.
    h.voice.cancel();
    // The dictation was cancelled first, so what the bars show now comes from the problem alone
    // and no longer depends on a tab.
    h.voice.setProblem(VoiceInput::stoppedProblem);
    EXPECT_FALSE(barA.isHidden());
    EXPECT_FALSE(barB.isHidden());
    for (QPushButton *button : barB.findChildren<QPushButton *>()) {
        if (button->text() == "OK")
            button->click();
    }
    EXPECT_TRUE(barA.isHidden());
    buttonA.click();
    // All four views share this counter. One press of buttonA makes it 1, so the OK click did not
    // count as a toggle.
    EXPECT_EQ(toggles, 1);
}
