/*
 * Keeps the selected starts sorted and unique, with an anchor for Shift-clicks. A click runs in
 * three steps: clicked() proposes a list without changing anything, set() filters and stores it,
 * and anchorClick() then places the anchor. The caller must note the old anchor before set(),
 * which may move it.
 */
#include "TrackSelection.h"

#include <algorithm>

bool TrackSelection::contains(int start) const
{
    // Binary search relies on the ascending order that set() establishes and retain() preserves.
    return std::binary_search(m_starts.begin(), m_starts.end(), start);
}

bool TrackSelection::set(const std::vector<int> &starts, const IsPlaced &placed)
{
    std::vector<int> chosen;
    for (int s : starts) {
        if (s >= 1 && placed(s))
            chosen.push_back(s);
    }
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    const bool changed = chosen != m_starts;
    m_starts = chosen;
    if (!contains(m_anchor))
        m_anchor = m_starts.empty() ? 0 : m_starts.front();
    return changed;
}

bool TrackSelection::clear()
{
    const bool had = !m_starts.empty();
    m_starts.clear();
    m_anchor = 0;
    return had;
}

bool TrackSelection::retain(const IsPlaced &placed)
{
    std::vector<int> still;
    for (int s : m_starts) {
        if (placed(s))
            still.push_back(s);
    }
    if (still == m_starts)
        return false;
    m_starts = still;
    // Unlike set(), this does not move the anchor to another start; 0 makes the next Shift-click
    // act as a plain one.
    if (!contains(m_anchor))
        m_anchor = 0;
    return true;
}

std::vector<int> TrackSelection::clicked(int held, bool control, bool shift,
                                         const IsPlaced &placed) const
{
    std::vector<int> chosen{held};
    if (control) {
        chosen = m_starts;
        const auto at = std::find(chosen.begin(), chosen.end(), held);
        if (at != chosen.end())
            chosen.erase(at);
        else
            chosen.push_back(held);
    } else if (shift && m_anchor != 0) {
        // Works in both directions: anchor 7 and held 3 walk 3 to 7. Starts already selected
        // appear twice until set() removes duplicates.
        chosen = m_starts;
        for (int s = std::min(m_anchor, held); s <= std::max(m_anchor, held); ++s) {
            if (placed(s))
                chosen.push_back(s);
        }
    }
    return chosen;
}

void TrackSelection::anchorClick(int held, int previous)
{
    if (contains(held))
        m_anchor = held;
    else if (contains(previous))
        m_anchor = previous;
}
