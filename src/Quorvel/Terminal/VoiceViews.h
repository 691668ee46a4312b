#pragma once

#include "QuorvelShared/Projects/Project.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace quorvel {

class TerminalSessions;
class VoiceInput;

// Whether voice input is taking dictation for one of this project's open tabs.
bool isDictatingIn(const VoiceInput &voice, const TerminalSessions &sessions, const Project &project);

// The toolbar button that starts dictation into the project's terminal, or stops it and
// types what was heard: "Talk" or "Stop and Type" (red while listening). Disabled when the
// application has no speech recognition. `toggle` is the application's voice toggle.
class VoiceButton : public QToolButton {
    Q_OBJECT
public:
    VoiceButton(const Project &project, VoiceInput &voice, TerminalSessions &sessions, std::function<void()> toggle,
                QWidget *parent = nullptr);
    void refresh();

private:
    Project m_project;
    QPointer<VoiceInput> m_voice;
    QPointer<TerminalSessions> m_sessions;
};

// The dictation row of the project's terminal: the words heard while dictating into one of
// its tabs, with Cancel and Type; or the last problem with OK; otherwise nothing.
class VoiceBar : public QWidget {
    Q_OBJECT
public:
    VoiceBar(const Project &project, VoiceInput &voice, TerminalSessions &sessions, std::function<void()> toggle,
             QWidget *parent = nullptr);
    void refresh();
    // The text the listening row shows.
    static QString words(const VoiceInput &voice);

private:
    Project m_project;
    QPointer<VoiceInput> m_voice;
    QPointer<TerminalSessions> m_sessions;
    QWidget *m_listening;
    QLabel *m_words;
    QPushButton *m_type;
    QWidget *m_problemRow;
    QLabel *m_problem;
};

} // namespace quorvel
