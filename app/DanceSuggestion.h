#ifndef ZUMBO_DANCESUGGESTION_H
#define ZUMBO_DANCESUGGESTION_H

#include "BeatBars.h"
#include "DanceSuggester.h"
#include "SuggestDanceDialog.h"
#include "TrackChange.h"

#include <QObject>

#include <functional>

class BarsContainer;
class ChoreographyEditor;
class QAction;
class QUndoStack;
class QWidget;
class WaveData;

// "Suggest Dance...": analyses the loaded song once (features and sections,
// kept until the song or its beats change; the sections are shown on the
// ruler), asks the dialog for the options
// and puts the suggestion on the tracks as one undoable step. While the
// dialog is open each change of its options shows the new suggestion in the
// timeline and the preview; Cancel takes it back.
class DanceSuggestion : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        SuggestDanceDialog::Tracks tracks = SuggestDanceDialog::Both;
        // Timeline boundaries [first, end) to fill; end 0: the whole song.
        int firstBoundary = 0;
        int endBoundary = 0;
        double liveliness = 0.5;
        bool fillEmptyOnly = true;
        quint64 seed = 1;
    };

    DanceSuggestion(BarsContainer *bars, ChoreographyEditor *editor, QUndoStack *stack,
                    QWidget *window);

    void setSong(const WaveData *wave);
    void setGeometry(std::function<RobotGeometry()> geometry) { m_geometry = std::move(geometry); }
    QAction *action() const { return m_action; }

    // Replaces the tracks with the suggestion as one step; false (nothing
    // pushed) without a song or when the tracks would stay as they are.
    bool suggest(const Request &request);
    // The selected primitives' boundaries [first, end) on both tracks; 0, 0
    // when nothing is selected.
    std::pair<int, int> selectedRange() const;

public slots:
    void showDialog();
    void updateAction();
    // The bars the sections are built of; a change is analysed anew.
    void setBars(const BeatBars &bars);

private:
    bool analyse();
    // The sections found, as labelled bands on the ruler.
    void showSections();

    BarsContainer *m_bars;
    ChoreographyEditor *m_editor;
    QUndoStack *m_stack;
    QWidget *m_window;
    QAction *m_action = nullptr;
    const WaveData *m_wave = nullptr;
    std::function<RobotGeometry()> m_geometry;
    // The analysis of the song on the boundaries it was made for.
    DanceSuggester::Song m_song;
    BeatBars m_beatBars;
    bool m_analysed = false;
};

#endif
