/*
 * Installs the build once into a temporary prefix and then examines the result mostly from
 * outside, by running other programs on it. initTestCase() fills the prefix, builds its MIME
 * database and points this process's XDG variables at it, and the tests that follow depend on all
 * three. Paths go through installed(), which places them in the prefix, and most tools go through
 * output(), whose null string means failure while an empty one means silent success. The last test
 * starts the installed launcher with its own home and cache folders, follows its log and its
 * files, and ends it with a signal.
 */
#include "TestSongs.h"

#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>

// The build installed into a temporary prefix, as `cmake --install` puts it
// on a user's machine: the files land where desktops, Vamp hosts and man look
// for them, pass the desktop's own validators, and the installed launcher
// starts the editor on a song given on its command line.
class TestInstalled : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Lies inside m_dir and is removed along with it; empty until initTestCase() has run.
    QString m_prefix;

    // QDir::filePath() hands an absolute path back unchanged, so the ZT_*_DIR values have to be
    // relative for the result to lie in the prefix.
    QString installed(const QString &relative) const { return QDir(m_prefix).filePath(relative); }

    // Runs a program to its end; its merged output, or a null string when it
    // did not exit with 0.
    static QString output(const QString &program, const QStringList &arguments,
                          const QProcessEnvironment &environment = QProcessEnvironment())
    {
        QProcess process;
        // Merged so that a tool's complaints are in the returned text, which validators() relies
        // on, and in the warning printed on failure.
        process.setProcessChannelMode(QProcess::MergedChannels);
        // An empty environment stands for "not given": the program then inherits this process's
        // own.
        if (!environment.isEmpty())
            process.setProcessEnvironment(environment);
        process.start(program, arguments);
        // Also covers a program that could not be started, as waitForFinished() returns false for
        // it. After a timeout, the QProcess destructor kills the program.
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
            qWarning() << program << "did not end";
            return QString();
        }
        const QString text = QString::fromLocal8Bit(process.readAll());
        if (process.exitCode() != 0) {
            qWarning().noquote() << program << "exited with" << process.exitCode() << text;
            return QString();
        }
        // A program that succeeds without printing may yield a null string here. It becomes an
        // empty one, so that isNull() in the callers means failure and nothing else.
        return text.isNull() ? QStringLiteral("") : text;
    }

    // The bytes a choreography file starts with: artist and title as Qt
    // strings, slot count, song length, then an empty motor and LED section.
    static QByteArray choreography(const QString &artist, const QString &title)
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Pinned so that the bytes do not change with the Qt the test is built against. A string
        // is written as a big-endian 32-bit byte count and then UTF-16: "Song" becomes 00 00 00 08
        // and eight bytes of text.
        out.setVersion(QDataStream::Qt_4_6);
        out << artist << title << qint32(12) << qint32(441000)
            << QStringLiteral("application/x-motorPrimitive") << qint32(0)
            << QStringLiteral("application/x-ledPrimitive") << qint32(0);
        return bytes;
    }

    // Ends a launcher still running the way a desktop session does, which
    // ends the editor it started too.
    struct Ending
    {
        // A reference, so the Ending must be declared after its QProcess. Locals are destroyed in
        // reverse order, which lets the signal go out before the QProcess destructor would kill
        // the launcher outright and leave it no chance to end the editor.
        QProcess &launcher;
        ~Ending()
        {
            if (launcher.state() == QProcess::NotRunning)
                return;
            ::kill(pid_t(launcher.processId()), SIGTERM);
            // Gives the launcher half a minute to clean up before the QProcess destructor takes
            // over.
            launcher.waitForFinished(30000);
        }
    };

    static bool writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_prefix = m_dir.filePath(QStringLiteral("prefix"));
        // A null result stops the run here, as QtTest skips the test functions once initTestCase()
        // has failed.
        QVERIFY(!output(QStringLiteral(ZT_CMAKE),
                        {QStringLiteral("--install"), QStringLiteral(ZT_BUILD_DIR),
                         QStringLiteral("--prefix"), m_prefix})
                     .isNull());
        // The MIME database of the prefix, as the package's trigger builds it.
        QVERIFY(!output(QStringLiteral("update-mime-database"),
                        {installed(QStringLiteral(ZT_DATA_DIR "/mime"))})
                     .isNull());
        // Read by this process's MIME database on its first use below.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(installed(QStringLiteral(ZT_DATA_DIR))));
        // This folder is never made. The user's own MIME definitions would otherwise take part and
        // could decide choreographyFilesAreKnown() in place of the installed ones.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("nodata"))));
    }

    void layout_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("executable");
        const QString id = QStringLiteral(ZT_APP_ID);
        const QString data = QStringLiteral(ZT_DATA_DIR "/");
        QTest::newRow("launcher") << QStringLiteral(ZT_BIN_DIR "/zumbo") << true;
        QTest::newRow("inspector") << QStringLiteral(ZT_BIN_DIR "/zumbo-inspect") << true;
        // Launcher and editor share the file name zumbo, so the folder alone tells them apart.
        QTest::newRow("editor") << QStringLiteral(ZT_EDITOR_DIR "/zumbo") << true;
        QTest::newRow("plugin") << QStringLiteral(ZT_VAMP_DIR "/qm-vamp-plugins.so") << false;
        QTest::newRow("plugin description")
            << QStringLiteral(ZT_VAMP_DIR "/qm-vamp-plugins.n3") << false;
        QTest::newRow("plugin category")
            << QStringLiteral(ZT_VAMP_DIR "/qm-vamp-plugins.cat") << false;
        QTest::newRow("volume image") << data + QStringLiteral("zumbo/images/volume.png") << false;
        QTest::newRow("icon") << data + QStringLiteral("icons/hicolor/scalable/apps/") + id +
                                     QStringLiteral(".svg")
                              << false;
        QTest::newRow("desktop entry")
            << data + QStringLiteral("applications/") + id + QStringLiteral(".desktop") << false;
        QTest::newRow("metainfo") << data + QStringLiteral("metainfo/") + id +
                                         QStringLiteral(".metainfo.xml")
                                  << false;
        QTest::newRow("mime type")
            << data + QStringLiteral("mime/packages/") + id + QStringLiteral(".xml") << false;
        QTest::newRow("editor man page") << QStringLiteral(ZT_MAN_DIR "/man1/zumbo.1") << false;
        QTest::newRow("inspector man page")
            << QStringLiteral(ZT_MAN_DIR "/man1/zumbo-inspect.1") << false;
    }

    void layout()
    {
        QFETCH(QString, path);
        QFETCH(bool, executable);
        const QFileInfo info(installed(path));
        QVERIFY2(info.isFile(), qPrintable(info.filePath()));
        // Compared both ways: a program without its execute bit fails, and so does a data file or
        // plugin that carries one.
        QCOMPARE(info.isExecutable(), executable);
    }

    void validators()
    {
        const QString id = QStringLiteral(ZT_APP_ID);
        const QString data = QStringLiteral(ZT_DATA_DIR "/");
        const QString desktop =
            output(QStringLiteral("desktop-file-validate"),
                   {installed(data + QStringLiteral("applications/") + id + ".desktop")});
        // Asked first, because a null string is empty too and would pass the next check. That next
        // check is needed as well, since the validator can print warnings and still exit with 0.
        QVERIFY(!desktop.isNull());
        QVERIFY2(desktop.trimmed().isEmpty(), qPrintable(desktop));
        // Judged by exit code alone, so remarks that do not fail the validation are let through.
        // --no-net keeps the result independent of a network connection.
        QVERIFY(!output(QStringLiteral("appstreamcli"),
                        {QStringLiteral("validate"), QStringLiteral("--no-net"),
                         installed(data + QStringLiteral("metainfo/") + id + ".metainfo.xml")})
                     .isNull());
        // man reads each page and says nothing on stderr when it is sound.
        for (const QString &page : {QStringLiteral("zumbo.1"), QStringLiteral("zumbo-inspect.1")}) {
            // Run here and not through output(), which merges the channels: the page on stdout is
            // expected, while any text on stderr is a failure.
            QProcess man;
            man.setProcessChannelMode(QProcess::SeparateChannels);
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // A fixed width, so that warnings about line breaking do not depend on the terminal
            // the test runs in.
            environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
            man.setProcessEnvironment(environment);
            man.start(QStringLiteral("man"),
                      {QStringLiteral("--warnings"), QStringLiteral("-l"),
                       installed(QStringLiteral(ZT_MAN_DIR "/man1/") + page)});
            QVERIFY(man.waitForFinished(60000));
            QCOMPARE(man.exitCode(), 0);
            QVERIFY(man.readAllStandardOutput().contains("NAME"));
            const QByteArray warnings = man.readAllStandardError();
            QVERIFY2(warnings.isEmpty(), warnings.constData());
        }
    }

    void vampHostsFindTheTracker()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Replaces the host's default search path, so a plugin installed elsewhere on the machine
        // cannot stand in for the one in the prefix.
        environment.insert(QStringLiteral("VAMP_PATH"), installed(QStringLiteral(ZT_VAMP_DIR)));
#ifdef ZT_ASAN_RUNTIME
        // The host itself is not built with AddressSanitizer, and a plugin that is needs the
        // runtime loaded ahead of everything else.
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ZT_ASAN_RUNTIME));
        // A leak reported at exit would give the host a non-zero exit code, and output() would
        // return null although the listing was complete.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
#endif
        const QString list =
            output(QStringLiteral("vamp-simple-host"), {QStringLiteral("-l")}, environment);
        QVERIFY(!list.isNull());
        // The full path shows which copy of the plugin the host loaded.
        QVERIFY2(list.contains(installed(QStringLiteral(ZT_VAMP_DIR "/qm-vamp-plugins.so"))),
                 qPrintable(list));
        QVERIFY2(list.contains(QStringLiteral("qm-tempotracker")), qPrintable(list));
        // The category comes from the .cat file beside the plugin, so this fails if that file is
        // not found.
        QVERIFY2(list.contains(QStringLiteral("> Time > Tempo")), qPrintable(list));
    }

    void desktopEntryOffersTheFileTypes()
    {
        QFile file(installed(QStringLiteral(ZT_DATA_DIR "/applications/" ZT_APP_ID ".desktop")));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        QMap<QString, QString> entry;
        // Cuts at the first '=', so a value may hold more of them. A line without one, such as the
        // group heading, lands under a key not looked up here. If a key occurs twice, the later
        // line wins.
        for (const QByteArray &line : file.readAll().split('\n'))
            entry.insert(QString::fromUtf8(line.left(line.indexOf('='))),
                         QString::fromUtf8(line.mid(line.indexOf('=') + 1)));
        // A list that ends in ';' gives an empty last item, which does not disturb contains().
        const QStringList types = entry.value(QStringLiteral("MimeType")).split(QLatin1Char(';'));
        for (const QString &type :
             {QStringLiteral("application/x-zumbo-choreography"), QStringLiteral("audio/mpeg")})
            QVERIFY2(types.contains(type), qPrintable(types.join(QLatin1Char(' '))));
        // Files opened from a file manager reach the editor's command line.
        QCOMPARE(entry.value(QStringLiteral("Exec")), QStringLiteral("zumbo %F"));
    }

    void choreographyFilesAreKnown_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ours");
        const QByteArray dance = choreography(QStringLiteral("Artist"), QStringLiteral("Song"));
        QTest::newRow("by name") << "dance.zmb" << QByteArray("anything") << true;
        QTest::newRow("by content, old name") << "dance.dat" << dance << true;
        QTest::newRow("by content, no name") << "dance" << dance << true;
        // A null string is written as the count FF FF FF FF with no text after it, so the rule for
        // the content must accept that as well as a real length.
        QTest::newRow("no artist (null string)")
            << "untagged" << choreography(QString(), QStringLiteral("/music/song.mp3")) << true;
        // The texts move the tag. With "Artist" and "Song" its text starts at byte 40: 4 + 12 + 4
        // + 8 for the strings, 8 for the two numbers, 4 for its own count. Here each text takes
        // 1800 bytes and the tag's text starts at 3620.
        QTest::newRow("long texts")
            << "long"
            << choreography(QString(900, QLatin1Char('a')), QString(900, QLatin1Char('t'))) << true;
        QByteArray otherTag = dance;
        // "motor" becomes "rotor" in UTF-16, with the length unchanged so that all else stays in
        // place. The explicit 10 is needed because the literals contain zero bytes, at which a
        // plain C string would end.
        otherTag.replace(QByteArray("\0m\0o\0t\0o\0r", 10), QByteArray("\0r\0o\0t\0o\0r", 10));
        QTest::newRow("another tag") << "other" << otherTag << false;
        QByteArray oddCount = dance;
        // Byte 3 is the lowest byte of the artist's byte count. "Artist" takes 12 bytes, so the
        // count becomes 13, which no UTF-16 string can have.
        oddCount[3] = char(oddCount[3] | 1);
        QTest::newRow("no string first") << "odd" << oddCount << false;
    }

    void choreographyFilesAreKnown()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ours);
        const QString path = m_dir.filePath(QStringLiteral("mime/") + name);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(writeFile(path, bytes));
        // Looks at both name and content, so the rows named .zmb and those without a telling name
        // go through the same call.
        const QString type = QMimeDatabase().mimeTypeForFile(path).name();
        QCOMPARE(type == QStringLiteral("application/x-zumbo-choreography"), ours);
    }

    void debianPackageHoldsTheSameFiles()
    {
        const QString out = m_dir.filePath(QStringLiteral("package"));
        QVERIFY(
            !output(QStringLiteral(ZT_CPACK),
                    {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), out,
                     QStringLiteral("--config"), QStringLiteral(ZT_BUILD_DIR "/CPackConfig.cmake")})
                 .isNull());
        const QStringList packages = QDir(out).entryList({QStringLiteral("*.deb")}, QDir::Files);
        // Makes sure there is a package before first() is called on the list, and that no second
        // one was built.
        QCOMPARE(packages.size(), 1);
        const QString listing = output(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"),
                                                                    out + "/" + packages.first()});
        QVERIFY(!listing.isNull());
        QStringList inPackage;
        for (const QString &line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // The path is the last field of a listing line, which holds as long as no installed
            // name contains a space.
            const QString path = line.section(QLatin1Char(' '), -1);
            // Folders end in '/' and are left out, as the walk through the prefix lists files
            // alone. Dropping the six characters of "./usr/" makes the paths comparable:
            // "./usr/bin/zumbo" becomes "bin/zumbo".
            if (!path.endsWith(QLatin1Char('/')))
                inPackage << path.mid(int(qstrlen("./usr/")));
        }
        QStringList inPrefix;
        QDirIterator files(m_prefix, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            inPrefix << QDir(m_prefix).relativeFilePath(files.next());
        // Less the MIME database built from the prefix's package above.
        inPrefix.erase(std::remove_if(inPrefix.begin(), inPrefix.end(),
                                      [](const QString &path) {
                                          // update-mime-database wrote its results next to
                                          // packages/ in initTestCase(). Those are dropped, while
                                          // the installed XML under packages/ stays in the
                                          // comparison.
                                          return path.startsWith(ZT_DATA_DIR "/mime/") &&
                                                 !path.contains("/packages/");
                                      }),
                       inPrefix.end());
        // The archive and the folder walk each have their own order, so both lists are sorted
        // before they are compared item by item.
        inPackage.sort();
        inPrefix.sort();
        QCOMPARE(inPackage, inPrefix);
        const QString control = output(
            QStringLiteral("dpkg-deb"),
            {QStringLiteral("--field"), out + "/" + packages.first(), QStringLiteral("Depends")});
        // Programs and a backend that are needed at run time, which the package therefore has to
        // name itself.
        for (const char *program : {"mpg123", "lame", "phonon4qt5-backend-gstreamer"})
            QVERIFY2(control.contains(QLatin1String(program)), qPrintable(control));
    }

    void launcherStartsTheEditorOnASong()
    {
        const QString songs = m_dir.filePath(QStringLiteral("songs"));
        const QString home = m_dir.filePath(QStringLiteral("home"));
        const QString cache = m_dir.filePath(QStringLiteral("cache"));
        // The cache folder is left out on purpose of this call: it has to come into being through
        // the launcher's run.
        QVERIFY(QDir().mkpath(songs) && QDir().mkpath(home));
        QVERIFY(!TestSongs::beatSong(songs, QStringLiteral("song"), 12, QStringLiteral("Title"),
                                     QStringLiteral("Artist"))
                     .isEmpty());

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        // A path set in the caller's environment could supply the tracker from elsewhere; without
        // it, the launcher has to lead the editor to the installed one.
        environment.remove(QStringLiteral("VAMP_PATH"));
        QProcess launcher;
        launcher.setProcessEnvironment(environment);
        launcher.setProcessChannelMode(QProcess::MergedChannels);
        // Started in the song's folder with a relative path, as from a shell.
        launcher.setWorkingDirectory(songs);
        launcher.start(installed(QStringLiteral(ZT_BIN_DIR "/zumbo")),
                       {QStringLiteral("song.mp3")});
        QVERIFY(launcher.waitForStarted());
        // However the test ends, the editor goes with its launcher.
        const Ending ending{launcher};

        // The run's own working folder under the cache folder, with the
        // volume image reachable, gets the decoded song.
        QString run;
        // readAll() empties the process's buffer, so the output is gathered here for the later
        // checks to search as a whole.
        QByteArray log;
        // The macro evaluates its expression again and again until it is true. The comma operator
        // makes each try collect new output first and then look for the folder.
        QTRY_VERIFY_WITH_TIMEOUT(
            (log += launcher.readAll(), !QDir(cache + QStringLiteral("/zumbo"))
                                             .entryList({QStringLiteral("run.*")}, QDir::Dirs)
                                             .isEmpty()),
            60000);
        run = QDir(cache + QStringLiteral("/zumbo"))
                  .absoluteFilePath(QDir(cache + QStringLiteral("/zumbo"))
                                        .entryList({QStringLiteral("run.*")}, QDir::Dirs)
                                        .first());
        QVERIFY(QFileInfo(run + QStringLiteral("/images/volume.png")).isReadable());
        // The tracker ran from the installed Vamp folder and found the beats.
        QTRY_VERIFY_WITH_TIMEOUT((log += launcher.readAll(), log.contains("feat rem.")), 120000);
        // Asked after the wait above, when the log already reaches as far as the tracker's
        // results.
        QVERIFY2(!log.contains("Failed to load plugin"), log.constData());
        // cleanPath() removes any ".." or doubled slashes from the expected folder, so the log has
        // to show it in that form.
        QVERIFY2(log.contains(
                     QFile::encodeName(QDir::cleanPath(installed(QStringLiteral(ZT_VAMP_DIR))))),
                 log.constData());
        // More than the 44 bytes of a plain PCM WAV header, so samples were decoded into it.
        QVERIFY(QFileInfo(run + QStringLiteral("/temp.wav")).size() > 44);

        // Ending the launcher ends the editor and removes the working folder;
        // nothing was written into the song's folder or the home folder.
        QCOMPARE(::kill(pid_t(launcher.processId()), SIGTERM), 0);
        QVERIFY(launcher.waitForFinished(60000));
        // Checked right after the launcher has ended, so the folder must be removed before the
        // launcher exits and not some time later.
        QVERIFY(!QFileInfo::exists(run));
        QCOMPARE(QDir(songs).entryList(QDir::Files), QStringList{QStringLiteral("song.mp3")});
        QVERIFY(!QFileInfo::exists(home + QStringLiteral("/temp.wav")));
    }
};

// No GUI application is needed here, since the window belongs to the editor's own process.
QTEST_GUILESS_MAIN(TestInstalled)
#include "tst_installed.moc"
