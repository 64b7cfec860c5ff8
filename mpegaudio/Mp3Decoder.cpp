/*
 * Wraps one child process that turns an MP3 file into a WAV file. A caller starts it and then
 * waits for a result or stops it; the queries pass on what the process object holds.
 */
#include "Mp3Decoder.h"

#include <QProcess>

namespace {

constexpr int WaitSliceMs = 30000;

} // namespace

Mp3Decoder::Mp3Decoder(QObject *parent) : QObject(parent), m_process(new QProcess(this)) {}

Mp3Decoder::~Mp3Decoder()
{
    stop();
}

void Mp3Decoder::start(const QString &mp3, const QString &wav, const QStringList &options)
{
    m_process->start(QString::fromLatin1(Program),
                     options + QStringList{QStringLiteral("-w"), wav, mp3}, QIODevice::ReadOnly);
}

Mp3Decoder::Result Mp3Decoder::wait()
{
    // A wait also answers false when nothing is running, so the state decides whether to go on; a
    // failed start leaves the loop at once.
    while (!m_process->waitForFinished(WaitSliceMs) && m_process->state() != QProcess::NotRunning) {
    }
    // Asked first, because a process that never started can still show a normal exit with code 0.
    if (m_process->error() == QProcess::FailedToStart)
        return Result::NotStarted;
    if (m_process->exitStatus() != QProcess::NormalExit || m_process->exitCode() != 0)
        return Result::Failed;
    return Result::Decoded;
}

void Mp3Decoder::stop()
{
    if (m_process->state() == QProcess::NotRunning)
        return;
    m_process->kill();
    m_process->waitForFinished(WaitSliceMs);
}

bool Mp3Decoder::isRunning() const
{
    return m_process->state() != QProcess::NotRunning;
}

QStringList Mp3Decoder::arguments() const
{
    return m_process->arguments();
}

QString Mp3Decoder::workingDirectory() const
{
    return m_process->workingDirectory();
}

QString Mp3Decoder::errorString() const
{
    return m_process->errorString();
}

QByteArray Mp3Decoder::standardError() const
{
    // Reading empties the buffer, so a second call gives only what came since.
    return m_process->readAllStandardError();
}
