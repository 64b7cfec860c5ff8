#ifndef ZUMBO_DANCEAUDIO_H
#define ZUMBO_DANCEAUDIO_H

#include <QString>
#include <QVector>

// The second channel of a dance file: read from a 16-bit PCM WAV file (the
// usual little-endian RIFF or the big-endian RIFX), or from
// an MP3 that mpg123 decodes into a private temporary folder.
class DanceAudio
{
public:
    enum Status
    {
        Ok,
        Unreadable, // missing, not audio, damaged, or a decoder that failed
        Mono        // one channel only: there is no control channel
    };

    // Decides WAV or MP3 by the file's first bytes.
    bool load(const QString &path);
    bool loadWav(const QString &path);
    bool loadMp3(const QString &path);

    Status status() const { return m_status; }
    QString errorString() const { return m_error; }
    int sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }
    // Sample frames in the file; the control channel holds as many samples.
    quint32 frameCount() const { return quint32(m_control.size()); }
    double durationSeconds() const;
    const QVector<qint16> &control() const { return m_control; }
    // Of an MP3: the sample frames its own frame headers promise (0 when they
    // do not tell), and whether the decoder gave up more than an MPEG frame
    // short of them, as it does on a damaged stretch.
    qint64 promisedFrameCount() const { return m_promisedFrames; }
    bool cutShort() const;

private:
    // `controlOnly`: the file holds just the control channel (a single channel).
    bool readWav(const QString &path, const QString &name, bool controlOnly);
    bool fail(Status status, const QString &message);

    Status m_status = Unreadable;
    QString m_error;
    int m_sampleRate = 0;
    int m_channels = 0;
    QVector<qint16> m_control;
    qint64 m_promisedFrames = 0;
    int m_mpegFrameSamples = 0;
};

#endif
