#ifndef ZUMBO_TESTS_TESTSONGS_H
#define ZUMBO_TESTS_TESTSONGS_H

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

// Songs made for the tests with the real tools: sox writes the WAV, lame makes
// the MP3 with its ID3 tags.
namespace TestSongs {

// How long a test waits for the player to change state or move: a busy
// machine running many tests at once can take seconds where an idle one
// takes milliseconds.
constexpr int PlayerWaitMs = 20000;

inline bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

inline QString encode(const QString &wav, const QString &mp3, const QString &title,
                      const QString &artist)
{
    QStringList arguments{QStringLiteral("--quiet")};
    if (!title.isEmpty())
        arguments << QStringLiteral("--tt") << title;
    if (!artist.isEmpty())
        arguments << QStringLiteral("--ta") << artist;
    arguments << wav << mp3;
    const bool ok = run(QStringLiteral("lame"), arguments);
    QFile::remove(wav);
    return ok ? mp3 : QString();
}

// A stereo 44.1 kHz song of `beats` short tone bursts, one every half second
// (120 beats per minute), at `volume` times the full level. Returns the MP3's
// path, empty on failure.
inline QString beatSong(const QString &dir, const QString &name, int beats, const QString &title,
                        const QString &artist, double volume = 1.0)
{
    const QString click = QDir(dir).filePath(name + QStringLiteral("-click.wav"));
    const QString wav = QDir(dir).filePath(name + QStringLiteral(".wav"));
    if (!run(QStringLiteral("sox"), {QStringLiteral("-n"),    QStringLiteral("-r"),
                                     QStringLiteral("44100"), QStringLiteral("-c"),
                                     QStringLiteral("2"),     QStringLiteral("-b"),
                                     QStringLiteral("16"),    click,
                                     QStringLiteral("synth"), QStringLiteral("0.08"),
                                     QStringLiteral("sine"),  QStringLiteral("110"),
                                     QStringLiteral("sine"),  QStringLiteral("880"),
                                     QStringLiteral("fade"),  QStringLiteral("0"),
                                     QStringLiteral("0.08"),  QStringLiteral("0.07"),
                                     QStringLiteral("pad"),   QStringLiteral("0"),
                                     QStringLiteral("0.42")}))
        return QString();
    QStringList repeat{click, wav, QStringLiteral("repeat"), QString::number(beats - 1)};
    if (volume != 1.0)
        repeat << QStringLiteral("vol") << QString::number(volume);
    const bool ok = run(QStringLiteral("sox"), repeat);
    QFile::remove(click);
    if (!ok)
        return QString();
    return encode(wav, QDir(dir).filePath(name + QStringLiteral(".mp3")), title, artist);
}

// A song of plain silence, in which no beat can be found.
inline QString silentSong(const QString &dir, const QString &name, double seconds)
{
    const QString wav = QDir(dir).filePath(name + QStringLiteral(".wav"));
    if (!run(QStringLiteral("sox"),
             {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
              QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"),
              wav, QStringLiteral("trim"), QStringLiteral("0"), QString::number(seconds)}))
        return QString();
    return encode(wav, QDir(dir).filePath(name + QStringLiteral(".mp3")), QStringLiteral("Quiet"),
                  QStringLiteral("Nobody"));
}

} // namespace TestSongs

#endif
