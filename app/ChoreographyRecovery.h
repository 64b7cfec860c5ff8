#ifndef ZUMBO_CHOREOGRAPHYRECOVERY_H
#define ZUMBO_CHOREOGRAPHYRECOVERY_H

#include <QObject>
#include <QString>

class QByteArray;
class QTimer;

// Keeps a copy of the unsaved choreography on disk, so that a crash or a
// power cut loses at most the last few seconds of work. The copy is a
// choreography file like any other, with the song it was made for beside it;
// it goes away when the choreography is saved or the user drops it.
class ChoreographyRecovery : public QObject
{
    Q_OBJECT

public:
    // How long after the last change the copy is written.
    static constexpr int DelayMs = 2000;

    // Keeps the copy in the user's application data folder.
    explicit ChoreographyRecovery(QObject *parent = nullptr);
    ChoreographyRecovery(const QString &folder, QObject *parent);

    // A copy is there that no save or discard has dealt with: the session
    // that made it ended without saving.
    bool hasCopy() const;
    QString copyFile() const;
    // The song the copy was made for (empty when unknown).
    QString songFile() const;
    // Songs to come are made for this file.
    void setSong(const QString &songFile);

public slots:
    // The choreography changed: a copy is due after the delay.
    void changed();
    // Saved, or dropped by the user: there is nothing to recover.
    void discard();
    // Writes the copy now; false (and the reason) if it could not be written.
    bool write(const QByteArray &choreography, QString *error = nullptr);

signals:
    // The delay is over: the receiver writes the current choreography.
    void copyDue();

private:
    QString songListFile() const;

    QString m_folder;
    QString m_song;
    QTimer *m_delay;
};

#endif
