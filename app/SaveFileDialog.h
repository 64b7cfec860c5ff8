#ifndef ZUMBO_SAVEFILEDIALOG_H
#define ZUMBO_SAVEFILEDIALOG_H

#include <QString>

class QWidget;

// The editor's "save to file" question. A name typed without an extension
// gets the dialog's own (a file saved as "mydance" would be hidden by the
// "*.dat" filter of the Load dialog and look lost); a name with one stays
// exactly as typed.
class SaveFileDialog
{
public:
    // The chosen file, or an empty name when cancelled. `suffix` is the
    // extension without its dot; `startName`, when given, is offered in the
    // name field, selected, so Enter saves to it again.
    static QString ask(QWidget *parent, const QString &caption, const QString &filter,
                       const QString &suffix, const QString &startName = QString());
    // `fileName` with ".suffix" appended when its last path component has no
    // dot after its first character (".hidden" has no extension either).
    static QString withSuffix(const QString &fileName, const QString &suffix);
};

#endif
