#ifndef ZUMBO_MP3DECODER_H
#define ZUMBO_MP3DECODER_H

#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;

// Runs mpg123, the decoder every MP3 here goes through, as a child process
// with an argument list (never through a shell): an MP3 file into a WAV file.
// The process is a child of this object while it runs.
class Mp3Decoder : public QObject
{
    Q_OBJECT

public:
    static constexpr char Program[] = "mpg123";

    enum class Result
    {
        Decoded,
        // mpg123 could not be started (not installed?).
        NotStarted,
        // It crashed or ended with an error.
        Failed
    };

    explicit Mp3Decoder(QObject *parent = nullptr);
    // A decoder still running is stopped.
    ~Mp3Decoder() override;

    // Starts decoding `mp3` into `wav`; `options` go before "-w".
    void start(const QString &mp3, const QString &wav, const QStringList &options = {});
    // Waits until it ends, in waits of 30 s for as long as it runs.
    Result wait();
    // Ends a run still going and waits for it to go.
    void stop();
    bool isRunning() const;

    QStringList arguments() const;
    QString workingDirectory() const;
    QString errorString() const;
    // What it wrote to its error output so far.
    QByteArray standardError() const;

private:
    QProcess *m_process;
};

#endif
