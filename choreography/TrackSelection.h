#ifndef ZUMBO_TRACKSELECTION_H
#define ZUMBO_TRACKSELECTION_H

#include <functional>
#include <vector>

// Which placements of one track are selected, by start boundary, and the
// last clicked one (the anchor of a Shift-click), without any widget. Only
// starts where something is placed are ever selected.
class TrackSelection
{
public:
    using IsPlaced = std::function<bool(int start)>;

    // Ascending, each once.
    const std::vector<int> &starts() const { return m_starts; }
    bool isEmpty() const { return m_starts.empty(); }
    bool contains(int start) const;
    // 0 when none.
    int anchor() const { return m_anchor; }
    void setAnchor(int start) { m_anchor = start; }

    // Selects the placed ones of starts. The anchor stays while it is
    // selected, else it moves to the first selected. True when the set changed.
    bool set(const std::vector<int> &starts, const IsPlaced &placed);
    // Selects none; true when some were selected.
    bool clear();
    // Keeps the selected starts that are still placed; an anchor no longer
    // selected is dropped. True when the set changed.
    bool retain(const IsPlaced &placed);

    // The selection a click on the placement at held asks for: held alone;
    // with Control, the selection with held taken out or added; with Shift
    // and an anchor, the selection and every placed start from the anchor
    // to held.
    std::vector<int> clicked(int held, bool control, bool shift, const IsPlaced &placed) const;
    // Once the click's selection is set: held anchors the next Shift-click,
    // or, when held was taken out, the anchor before the click if still
    // selected.
    void anchorClick(int held, int previous);

private:
    std::vector<int> m_starts;
    int m_anchor = 0;
};

#endif
