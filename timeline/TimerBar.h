#ifndef ZUMBO_TIMERBAR_H
#define ZUMBO_TIMERBAR_H

#include "BeatList.h"
#include "LedPrimitive.h"
#include "MotorPrimitive.h"
#include "PrimitiveRemap.h"
#include "SectionReport.h"
#include "TimeScale.h"
#include "TrackModel.h"

#include <QColor>
#include <QPoint>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

class DragPayload;
class QDataStream;
class QDrag;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFocusEvent;
class QKeyEvent;
class QMimeData;
class QMouseEvent;
class QPaintEvent;
class QContextMenuEvent;
class QRubberBand;
class TrackEditor;

// One track of the timeline: a strip as long as the song, divided at the
// beats, on which primitives of kind T sit on runs of whole beats. Boundary 0
// is a placeholder at sample 0 so that 0 can mean "no primitive"; boundary 1
// is the start of the song, the last boundary its end.
//
// Every change a gesture makes (drop, move, copy, key, edge drag) is handed
// to the track's editor as a TrackChange, so that it can be undone; without
// an editor the bar applies it at once.
template <class T> class TimerBar : public QWidget, public TrackModel::Listener
{
public:
    static constexpr int DefaultWidth = 1000;
    static constexpr int PrimitiveHeight = 30;
    static constexpr int PrimitiveTop = 5;

    TimerBar(QWidget *parent, int height, unsigned pixelsPerSecond);
    ~TimerBar() override;

    // The drag type this bar accepts and produces, also its file section tag.
    static const char *mimeType();

    void setBeats(BeatList *beats);
    unsigned boundaryCount() const { return m_nbeats; }
    // Both answer 0 for an index at or above boundaryCount().
    int boundarySample(unsigned i) const { return i < m_nbeats ? m_beatSamples[i] : 0; }
    unsigned boundaryPixel(unsigned i) const { return i < m_nbeats ? m_beatPixels[i] : 0; }
    // The primitive covering beat interval i (1 <= i <= boundaryCount() - 2),
    // found by beat in the track model, never by pixel column.
    T *primitiveAt(unsigned i) const;
    // The record of that primitive (what the encoder and the preview evaluate).
    auto *recordCovering(unsigned i) const
    {
        T *p = primitiveAt(i);
        return p ? &p->record() : nullptr;
    }
    BeatList *beatList() const { return m_beatList; }
    bool hasPrimitives() const;
    // Start boundary of the selected primitive, 0 when none is selected.
    int selectedIndex() const { return m_selectedIndex; }
    // Start boundary held at column x, 0 for a free column or one outside the bar.
    int columnHolder(int x) const;

    // Tool tip of the primitive starting at boundary s: name, parameters,
    // start time, length in beats and seconds; empty when there is none.
    QString placedToolTip(int s) const;

    // Draws the track at another zoom: beat lines, width and primitives move to
    // the new columns; the choreography and the file records stay as they are.
    void setTimeScale(const TimeScale &scale);
    TimeScale timeScale() const { return TimeScale(m_pixelsPerSecond, m_sampleRate); }

    void setPosition(double seconds);
    double position() const { return m_playPosition; }

    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setOpacity(double opacity);
    double opacity() const { return m_opacity; }

    bool save(QDataStream &out) const;
    bool load(QDataStream &in);
    // Reads one track section into placements fitting a timeline of
    // boundaryCount boundaries, without touching any bar: records outside
    // the timeline are skipped with their debug line, a later record takes
    // over the beats of an earlier one. False when the tag is not this
    // track's or the section ends early.
    static bool readSection(QDataStream &in, unsigned boundaryCount,
                            std::vector<TrackPlacement> &placed, SectionReport &report);

    // Editing. The gestures and the edit commands go through the editor.
    void setEditor(TrackEditor *editor) { m_editor = editor; }
    // Called once what the track holds has changed: its placements or its
    // beats (not its zoom).
    void setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }
    // The track in beat units; every change goes through it.
    TrackModel *model() { return &m_model; }
    const TrackModel &model() const { return m_model; }
    bool applyChange(const TrackChange &change) { return m_model.apply(change); }
    std::vector<TrackPlacement> placements() const { return m_model.placements(); }
    // Name of the kind a record holds ("Twist"), for command texts.
    QString kindName(const TrackRecord &record) const;
    TrackPlacement placementAt(int s) const;
    // A drag record of the primitive at start boundary s (empty when none).
    QByteArray recordAt(int s) const;

    // Start boundaries of the selected primitives, ascending.
    const std::vector<int> &selection() const { return m_selection; }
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
    int playColumn() const { return cursorColumn(m_playPosition); }
    // Start boundary of the beat interval holding column x (0 without beats).
    int boundaryAtColumn(int x) const { return m_nbeats < 3 ? 0 : startBoundaryAt(std::max(0, x)); }

    // Rebuilds the bar on changed beats of the same song and puts the placed
    // primitives (in placements() order) where `places` says; a span of 0
    // removes one. The primitive widgets are kept, not made anew, and the
    // track model holds the same records at their new places.
    void setBeatsKeeping(BeatList *beats, const std::vector<Placement> &places);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // The model changed: the widgets follow.
    void placementsChanged(const TrackChange &applied) override;
    void selectionRequested(const std::vector<int> &starts) override { setSelection(starts); }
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
    void removeAll();
    void clearOccupancy(int s);
    void fillOccupancy(int s, int j);

    int pixelColumn(qint32 sample) const;
    int cursorColumn(double seconds) const;
    int leftEdge(int pointerX) const;
    bool acceptsDrag(const QMimeData *mimeData) const;
    std::unique_ptr<DragPayload> acceptedPayload(QDropEvent *event);
    int startBoundaryAt(int left) const;
    int endBoundaryFor(int i) const;
    int placedWidth(int s, int e) const;
    bool fits(int s, int m) const;
    void deselectAll();
    void startDrag(bool copy);
    void resetTables();
    void buildTables(BeatList *beats);
    void relayout();
    void placeCursor();
    // Width of a primitive from boundary s to e at the default zoom.
    int recordWidth(int s, int e) const;
    void commit(const QString &text, const TrackChange &change);
    QString describe(const QString &verb, const std::vector<TrackPlacement> &items) const;
    bool groupFits(const std::vector<TrackPlacement> &group, const std::vector<int> &freed) const;
    std::vector<TrackPlacement> selectedPlacements() const;
    void showSelection();
    void selectionTouched();
    int edgeHolder(int x) const;
    void updateRubberBand(const QPoint &to);
    void finishBand(Qt::KeyboardModifiers modifiers);
    void landOwnDrag(const TrackPlacement &placed, QDropEvent *event);
    void clickSelect(int held, Qt::KeyboardModifiers modifiers);
    void finishResize(int x);
    int placeFor(const TrackPlacement &p, std::vector<T *> &created);
    void announceChange()
    {
        if (m_changed)
            m_changed();
    }

    BeatList *m_beatList = nullptr;
    unsigned m_nbeats = 0;
    std::vector<qint32> m_beatSamples;
    std::vector<unsigned> m_beatPixels;
    std::vector<int> m_occupancy;
    double m_playPosition = 0.0;
    int m_height;
    double m_pixelsPerSecond;
    QColor m_backgroundColor{20, 20, 20};
    QColor m_lineColor{255, 255, 255};
    QColor m_cursorColor{255, 0, 0};
    QWidget *m_cursor = nullptr; // child; made on first use
    unsigned m_sampleRate = 0;
    double m_opacity = 0.5;
    std::vector<T *> m_primitives;
    QPoint m_hotSpot;
    int m_primWidth = 0;
    int m_selectedIndex = 0;
    QPoint m_pressPos;
    // True while the current left-button gesture began on a placed primitive.
    bool m_pressOnPrimitive = false;
    TrackEditor *m_editor = nullptr;
    std::function<void()> m_changed;
    TrackModel m_model{this};
    std::vector<int> m_selection;
    // The placements a move drag carries and where a drop on this bar put them.
    std::vector<TrackPlacement> m_moving;
    std::vector<TrackPlacement> m_landed;
    bool m_moveInProgress = false;
    bool m_copying = false;
    // Start boundary of a primitive whose right edge is being dragged.
    int m_resizing = 0;
    QRubberBand *m_rubberBand = nullptr;
    bool m_pressOnFree = false;
    // True while a rubber band is being drawn.
    bool m_banding = false;
    QPoint m_bandOrigin;
    // True while setBeatsKeeping hands the model primitives it placed itself.
    bool m_adopting = false;
};

template <> const char *TimerBar<MotorPrimitive>::mimeType();
template <> const char *TimerBar<LedPrimitive>::mimeType();

extern template class TimerBar<MotorPrimitive>;
extern template class TimerBar<LedPrimitive>;

#endif
