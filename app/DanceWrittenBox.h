#ifndef ZUMBO_DANCEWRITTENBOX_H
#define ZUMBO_DANCEWRITTENBOX_H

#include <QMessageBox>

// Says where "Generate Dance File" wrote the dance and how long it plays,
// with a button that opens the folder that holds it.
class DanceWrittenBox : public QMessageBox
{
    Q_OBJECT

public:
    DanceWrittenBox(QWidget *parent, const QString &fileName, qint64 lengthMs);

    // "Dance file written: <file> (m:ss min)", as the status bar says it too.
    static QString summary(const QString &fileName, qint64 lengthMs);
    // Opens the folder holding `fileName` in the desktop's file manager.
    static bool openFolder(const QString &fileName);

    QAbstractButton *openFolderButton() const { return m_openFolder; }

private:
    QAbstractButton *m_openFolder;
};

#endif
