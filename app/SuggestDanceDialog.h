#ifndef ZUMBO_SUGGESTDANCEDIALOG_H
#define ZUMBO_SUGGESTDANCEDIALOG_H

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;

// "Suggest Dance": which tracks, which slots, how lively, whether to fill
// only empty slots, and which suggestion (its seed). Every change asks for
// the suggestion to be shown again; OK keeps it, Cancel takes it back.
class SuggestDanceDialog : public QDialog
{
    Q_OBJECT

public:
    enum Tracks
    {
        Both = 0,
        LedsOnly = 1,
        WheelsOnly = 2
    };
    static constexpr int LivelinessSteps = 100;

    SuggestDanceDialog(bool selectionExists, QWidget *parent);

    Tracks tracks() const;
    bool selectedSlotsOnly() const;
    double liveliness() const;
    bool fillEmptyOnly() const;
    quint64 seed() const { return m_seed; }

    QComboBox *tracksBox() const { return m_tracks; }
    QRadioButton *selectedRange() const { return m_selected; }
    QSlider *livelinessSlider() const { return m_liveliness; }
    QRadioButton *fillEmptyButton() const { return m_fillEmpty; }
    QPushButton *anotherButton() const { return m_another; }

signals:
    void optionsChanged();

private:
    void another();

    QComboBox *m_tracks = nullptr;
    QRadioButton *m_whole = nullptr;
    QRadioButton *m_selected = nullptr;
    QSlider *m_liveliness = nullptr;
    QRadioButton *m_fillEmpty = nullptr;
    QRadioButton *m_replace = nullptr;
    QPushButton *m_another = nullptr;
    QLabel *m_seedLabel = nullptr;
    quint64 m_seed = 1;
};

#endif
