#ifndef ZUMBO_TIMERBAR_H
#define ZUMBO_TIMERBAR_H

#include "Choreography.h"
#include "LedPrimitive.h"
#include "MotorPrimitive.h"
#include "PrimitiveRemap.h"
#include "TimeScale.h"
#include "TrackColumns.h"
#include "TrackEdits.h"
#include "TrackModel.h"
#include "TrackSection.h"
#include "TrackSelection.h"

#include <QColor>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

class BeatList;
class QDataStream;
class QDrag;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFocusEvent;
class QKeyEvent;
class QMouseEvent;
class QPaintEvent;
class QContextMenuEvent;
class TrackEditor;
template <class T> class TrackGestures;

// One track of the timeline: a strip as long as the song, divided at the
// beats, on which primitives of kind T sit on runs of whole beats. Boundary 0
// is a placeholder at sample 0 so that 0 can mean "no primitive"; boundary 1
// is the start of the song, the last boundary its end.
//
// Every change a gesture makes (drop, move, copy, key, edge drag) is handed
// to the track's editor as a TrackChange, so that it can be undone; without
// an editor the bar applies it at once. It draws the choreography's grid and
// follows its track model: the bar keeps only the primitive widgets that
// show the placements, the selection and the painting. TrackColumns maps the
// grid's boundaries to columns, TrackEdits makes its edits, TrackSection its
// file section, and TrackGestures handles the pointer and the keys.
template <class T> class TimerBar : public QWidget, public TrackModel::Listener
{
public:
    static constexpr int DefaultWidth = 1000;
    static constexpr int PrimitiveHeight = TrackSection::PrimitiveHeight;
    static constexpr int PrimitiveTop = 5;

    // Shows the track of kind T of `choreography` on its grid (not owned; its
    // tracks tell the bar when they go); without one the bar shows a
    // choreography of its own.
    TimerBar(QWidget *parent, int height, unsigned pixelsPerSecond,
             Choreography *choreography = nullptr);
    ~TimerBar() override;

    // The drag type this bar accepts and produces, also its file section tag.
    static const char *mimeType() { return TrackSection::tag<typename T::Record>(); }

    // Lays the choreography the bar shows on these beats with both tracks
    // empty (no beats, or no rate: no song). The timeline's bars follow the
    // window's choreography instead of being laid one by one.
    void setBeats(BeatList *beats);
    unsigned boundaryCount() const { return m_columns.count(); }
    // Both answer 0 for an index at or above boundaryCount().
    int boundarySample(unsigned i) const
    {
        return i < boundaryCount() ? m_choreography.boundaries()[i] : 0;
    }
    unsigned boundaryPixel(unsigned i) const { return m_columns.pixel(i); }
    // The primitive covering beat interval i (1 <= i <= boundaryCount() - 2),
    // found by beat in the track model, never by pixel column.
    T *primitiveAt(unsigned i) const;
    bool hasPrimitives() const;
    // Start boundary of the selected primitive, 0 when none is selected.
    int selectedIndex() const { return m_selection.anchor(); }
    // Start boundary held at column x, 0 for a free column or one outside the bar.
    int columnHolder(int x) const { return m_columns.holder(x); }

    // Tool tip of the primitive starting at boundary s: name, parameters,
    // start time, length in beats and seconds; empty when there is none.
    QString placedToolTip(int s) const;

    // Draws the track at another zoom: beat lines, width and primitives move to
    // the new columns; the choreography and the file records stay as they are.
    void setTimeScale(const TimeScale &scale);
    TimeScale timeScale() const { return m_columns.timeScale(); }

    void setPosition(double seconds);
    double position() const { return m_playPosition; }

    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setOpacity(double opacity);
    double opacity() const { return m_opacity; }

    bool save(QDataStream &out) const;
    bool load(QDataStream &in);

    // Editing. The gestures and the edit commands go through the editor.
    void setEditor(TrackEditor *editor) { m_editor = editor; }
    // The choreography whose grid and track the bar shows.
    Choreography &choreography() { return m_choreography; }
    const Choreography &choreography() const { return m_choreography; }
    // The track in beat units; every change goes through it.
    TrackModel *model() { return &m_model; }
    const TrackModel &model() const { return m_model; }
    bool applyChange(const TrackChange &change) { return m_model.apply(change); }
    std::vector<TrackPlacement> placements() const { return m_model.placements(); }
    // Name of the kind a record holds ("Twist"), for command texts.
    QString kindName(const TrackRecord &record) const { return edits().kindName(record); }
    TrackPlacement placementAt(int s) const;
    // A drag record of the primitive at start boundary s (empty when none).
    QByteArray recordAt(int s) const;

    // Start boundaries of the selected primitives, ascending.
    const std::vector<int> &selection() const { return m_selection.starts(); }
    void setSelection(const std::vector<int> &starts);
    void selectAll();
    void clearSelection();

    // Edit commands on the selection; each is one change, refused whole
    // (false, nothing changed) when it does not fit.
    bool deleteSelection(const QString &verb);
    bool resizeSelection(int delta);
    bool duplicateSelection();
    // Places a primitive from a drag payload as a drop whose left side lands
    // on column left would (a paste at the play cursor).
    bool placePayload(int left, const QByteArray &payload, const QString &verb);
    // Places placements whose starts are relative to the first at start s.
    bool placeGroup(int s, const std::vector<TrackPlacement> &group, const QString &verb);
    int playColumn() const { return m_columns.cursorColumn(m_playPosition); }
    // Start boundary of the beat interval holding column x (0 without beats).
    int boundaryAtColumn(int x) const
    {
        return boundaryCount() < 3 ? 0 : m_columns.startBoundaryAt(std::max(0, x));
    }

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // The model changed: the widgets follow.
    void placementsChanged(const TrackChange &applied) override;
    // The track was laid on another grid: the widgets go with their
    // placements, not made anew.
    void placementsMoved(const std::vector<Placement> &before,
                         const std::vector<Placement> &after) override;
    void selectionRequested(const std::vector<int> &starts) override { setSelection(starts); }
    void modelDestroyed() override { m_modelGone = true; }
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    // Runs a drag started on a placed primitive in the toolkit's nested loop
    // and returns the action it ended with. Kept separate so that a test on a
    // platform without a window system can deliver the drag's events itself.
    virtual Qt::DropAction execDrag(QDrag *drag, Qt::DropAction action);

private:
    friend class TrackGestures<T>;

    void deselectAll();
    // Draws the choreography's grid when the columns show another.
    void followGrid();
    // Widgets for every placement of the model, none kept.
    void showModel();
    // Every primitive widget to the columns of its placement.
    void relayout();
    int recordWidth(int s, int e) const;
    // Span in beats of the placement starting at boundary s (0: none), as
    // the model holds it; the widgets' copies only draw it.
    int spanAt(int s) const;
    void placeCursor();
    TrackEdits<typename T::Record> edits() const { return {m_model, &T::kindName}; }
    bool commit(const std::optional<TrackEdit> &edit);
    void commit(const QString &text, const TrackChange &change);
    void showSelection();
    // True for a start boundary where a primitive widget sits.
    TrackSelection::IsPlaced isPlaced() const;
    void selectionTouched();
    void placeFor(const TrackPlacement &p);

    // Set only when the bar was given no choreography.
    std::unique_ptr<Choreography> m_ownChoreography;
    Choreography &m_choreography;
    TrackColumns m_columns;
    // The grid the columns were laid for.
    quint64 m_columnsRevision = 0;
    double m_playPosition = 0.0;
    int m_height;
    QColor m_backgroundColor{20, 20, 20};
    QColor m_lineColor{255, 255, 255};
    QColor m_cursorColor{255, 0, 0};
    QWidget *m_cursor = nullptr; // child; made on first use
    double m_opacity = 0.5;
    std::vector<T *> m_primitives;
    TrackEditor *m_editor = nullptr;
    TrackModel &m_model;
    bool m_modelGone = false;
    TrackSelection m_selection;
    std::unique_ptr<TrackGestures<T>> m_gestures;
};

extern template class TimerBar<MotorPrimitive>;
extern template class TimerBar<LedPrimitive>;

#endif
