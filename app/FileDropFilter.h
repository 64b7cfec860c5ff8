#ifndef ZUMBO_FILEDROPFILTER_H
#define ZUMBO_FILEDROPFILTER_H

#include "FileArguments.h"

#include <QObject>

class QMimeData;
class QWidget;

// Lets a window take songs and choreographies dropped from a file manager:
// a drop of local files anywhere on it that no child takes (the tracks take
// only primitives) is announced as the files it holds.
class FileDropFilter : public QObject
{
    Q_OBJECT

public:
    // Watches `window`, which it makes accept drops; a child of it.
    explicit FileDropFilter(QWidget *window);

    // The files a drag carries, or an empty set when it carries anything
    // but one or two local files.
    static FileArguments filesOf(const QMimeData *data);

signals:
    void filesDropped(const FileArguments &files);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

#endif
