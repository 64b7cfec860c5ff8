#ifndef ZUMBO_CHOREOGRAPHYRECOVERY_H
#define ZUMBO_CHOREOGRAPHYRECOVERY_H

#include <QObject>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>

class QByteArray;
class QLockFile;
class QTimer;

// Keeps a copy of the unsaved choreography on disk, so that a crash or a
// power cut loses at most the last few seconds of work. The copy is a
// choreography file like any other, with the song it was made for beside it;
// it goes away when the choreography is saved or the user drops it.
//
// Every editor keeps its copy in a folder of its own under the recovery
// folder, locked for as long as the editor runs: copies of running editors
// are never offered, and a copy left by an editor that is gone stays until
// the user restores it and saves the work, or drops it.
class ChoreographyRecovery : public QObject
{
    Q_OBJECT

public:
    // How long after the last change the copy is written.
    static constexpr int DelayMs = 2000;

    // Keeps the copies in the user's application data folder.
    explicit ChoreographyRecovery(QObject *parent = nullptr);
    ChoreographyRecovery(const QString &folder, QObject *parent);
    // The copy stays: the editor ends without its work saved.
    ~ChoreographyRecovery() override;

    // The folder under which every editor keeps its copy.
    static QString defaultFolder();
    QString folder() const { return m_root; }

    // This editor's copy is there.
    bool hasCopy() const;
    // This editor's copy; empty before it was first written.
    QString copyFile() const;
    // The song this editor's copy was made for (empty when unknown).
    QString songFile() const;
    // Songs to come are made for this file.
    void setSong(const QString &songFile);

    // Copies left by editors that are gone, newest first. They are held for
    // this editor until released, dropped or adopted: another editor starting
    // meanwhile does not offer them too.
    QStringList leftovers();
    // The song a copy was made for (empty when unknown).
    static QString songOf(const QString &copyFile);
    // Whether `fileName` is a copy of unsaved work, this editor's or another's.
    bool isCopy(const QString &fileName) const;
    // The copy becomes this editor's own: later changes write over it and a
    // save removes it. False when a running editor holds it.
    bool adopt(const QString &copyFile);
    // The user dropped a leftover copy.
    void drop(const QString &copyFile);
    // A leftover copy is kept for a later start.
    void release(const QString &copyFile);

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
    bool makeSlot(QString *error);
    // Locks `slot` for this editor unless it holds it already or a running
    // editor does; true when this editor holds it afterwards.
    bool hold(const QString &slot);
    void removeSlot(const QString &slot);

    QString m_root;
    QString m_song;
    QTimer *m_delay;
    // This editor's folder under m_root (empty before the first copy) and its lock.
    QString m_slot;
    std::unique_ptr<QLockFile> m_lock;
    // Folders of leftover copies held for this editor, with their locks.
    std::map<QString, std::unique_ptr<QLockFile>> m_held;
};

#endif
