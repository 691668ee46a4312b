#pragma once

#include "support/EventLoopWait.h"
#include "support/StubPrograms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>

namespace quorvel::test {

// Stand-in `claude` and `codex` for real terminal tabs, written over the stubs of a
// StubPrograms (so the login shells find them first and `programs.next()` gives each run's
// folder and arguments). Each acts out an agent through the hooks its command line names:
// Claude Code's hooks.json after `--settings`, Codex's `-c hooks=…` table. It
//
// - records its run in the programs' log;
// - reports SessionStart with its session: the one after `--resume` (claude) or `resume`
//   (codex), else a new one, so the tab's agent becomes ready;
// - when given a first prompt (a last plain argument; for codex the one after `--`), starts
//   a turn at once: UserPromptSubmit, so the tab's agent is working;
// - puts its terminal into raw mode without echo and asks for bracketed pastes, then records
//   every byte it reads; a paste followed by a carriage return starts a turn;
// - ends a turn when the test says so (finishTurn): Stop, with "Done: " and the prompt as
//   its last reply, and it is ready again.
//
// The agents live until their terminals close. Python 3 runs them.
class HookedAgents {
public:
    explicit HookedAgents(const StubPrograms &programs)
        : m_records(QFileInfo(programs.bin).dir().filePath(QStringLiteral("agents")))
    {
        QDir().mkpath(m_records);
        const auto literal = [](const QString &text) {
            return QJsonDocument::fromVariant(QVariantList{text}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        };
        const QByteArray script = "#!/usr/bin/env python3\n"
                                  "LOG = "
            + literal(programs.log) + "\nRECORDS = " + literal(m_records) + "\n" + body();
        for (const char *agent : {"claude", "codex"}) {
            const QString path = programs.bin + QLatin1Char('/') + QLatin1String(agent);
            QFile file(path);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(script);
            file.close();
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    // Every byte the session's agent read from its terminal, in order.
    QByteArray input(const QString &sessionID) const
    {
        QFile file(path(sessionID, ".input"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Waits until the agent has read exactly `bytes` (no more); whether it had.
    bool waitForInput(const QString &sessionID, const QByteArray &bytes, int milliseconds = 30000) const
    {
        return waitUntil([&] { return input(sessionID).size() >= bytes.size(); }, milliseconds)
            && input(sessionID) == bytes;
    }

    // Whether the session's agent is in a turn: it has reported UserPromptSubmit and not yet Stop.
    bool isWorking(const QString &sessionID) const { return QFile::exists(path(sessionID, ".working")); }
    // Ends the session's turn: its agent reports Stop (once it is in a turn).
    void finishTurn(const QString &sessionID) const { QFile(path(sessionID, ".finish")).open(QIODevice::WriteOnly); }

private:
    QString path(const QString &sessionID, const char *suffix) const
    {
        return m_records + QLatin1Char('/') + sessionID + QLatin1String(suffix);
    }

    static QByteArray body()
    {
        return R"PY(import json, os, select, subprocess, sys, tty, uuid

name = os.path.basename(sys.argv[0])
args = sys.argv[1:]


def folder():
    pwd = os.environ.get('PWD')
    try:
        if pwd and os.path.samefile(pwd, '.'):
            return pwd
    except OSError:
        pass
    return os.getcwd()


def append(path, data):
    fd = os.open(path, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o600)
    os.write(fd, data)
    os.close(fd)


run = 'program=%s\n%s\n' % (name, folder()) + ''.join('[%s]\n' % a for a in args) + 'end\n'
append(LOG, run.encode('utf-8', 'surrogateescape'))

# Options that take a value, and the plain arguments.
valued = {'--settings', '--append-system-prompt', '--resume', '--add-dir', '-c'}
plain = []
i = 0
while i < len(args):
    if args[i] == '--':
        plain += args[i + 1:]
        break
    if args[i] in valued:
        i += 2
        continue
    if not args[i].startswith('-'):
        plain.append(args[i])
    i += 1

session = None
if name == 'claude' and '--resume' in args:
    session = args[args.index('--resume') + 1]
elif name == 'codex' and plain[:1] == ['resume'] and len(plain) > 1:
    session = plain[1]
    plain = plain[2:]
session = session or str(uuid.uuid4())
prompt = plain[-1] if plain else None


def hook(event):
    try:
        if name == 'codex':
            import tomllib
            for k in range(len(args) - 1):
                if args[k] == '-c' and args[k + 1].startswith('hooks='):
                    return tomllib.loads(args[k + 1])['hooks'][event][0]['hooks'][0]['command']
        elif '--settings' in args:
            with open(args[args.index('--settings') + 1]) as f:
                return json.load(f)['hooks'][event][0]['hooks'][0]['command']
    except (OSError, KeyError, IndexError, ValueError):
        pass
    return None


def report(event, **fields):
    command = hook(event)
    if command:
        payload = dict(hook_event_name=event, session_id=session, **fields)
        subprocess.run(['/bin/sh', '-c', command], input=json.dumps(payload).encode(), check=False)


def record(suffix):
    return os.path.join(RECORDS, session + suffix)


working = None


def begin(text):
    global working
    working = text
    report('UserPromptSubmit')
    open(record('.working'), 'w').close()


tty.setraw(0)
os.write(1, b'\033[?2004h')
report('SessionStart')
if prompt is not None:
    begin(prompt)

start, end = b'\033[200~', b'\033[201~'
buffer = b''
while True:
    if select.select([0], [], [], 0.05)[0]:
        try:
            data = os.read(0, 65536)
        except OSError:
            break
        if not data:
            break
        append(record('.input'), data)
        buffer += data
    if working is not None:
        if os.path.exists(record('.finish')):
            os.unlink(record('.finish'))
            os.unlink(record('.working'))
            report('Stop', last_assistant_message='Done: ' + working)
            working = None
        continue
    opened = buffer.find(start)
    closed = buffer.find(end, opened + len(start)) if opened >= 0 else -1
    submitted = buffer.find(b'\r', closed) if closed >= 0 else -1
    if submitted >= 0:
        text = buffer[opened + len(start):closed].decode('utf-8', 'replace')
        buffer = buffer[submitted + 1:]
        begin(text)
)PY";
    }

    QString m_records;
};

} // namespace quorvel::test
