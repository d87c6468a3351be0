#include "sources/model/SourceTextBlockHeights.h"

#include <algorithm>

namespace tovan {

void SourceTextBlockHeights::replace(qsizetype first, qsizetype removed, qsizetype count)
{
    first = std::clamp<qsizetype>(first, 0, m_heights.size());
    removed = std::clamp<qsizetype>(removed, 0, m_heights.size() - first);
    m_heights.remove(first, removed);
    m_gaps.remove(first, removed);
    m_heights.insert(first, count, 0);
    m_gaps.insert(first, count, 0);
    m_stale = true;
}

void SourceTextBlockHeights::setHeight(qsizetype index, qint64 height)
{
    const qint64 change = height - m_heights.at(index);
    if (change == 0)
        return;
    m_heights[index] = height;
    if (m_stale)
        return;
    for (qsizetype i = index + 1; i <= m_tree.size() - 1; i += i & -i)
        m_tree[i] += change;
}

void SourceTextBlockHeights::setGap(qsizetype index, qint64 gap)
{
    const qint64 change = gap - m_gaps.at(index);
    if (change == 0)
        return;
    m_gaps[index] = gap;
    if (m_stale)
        return;
    for (qsizetype i = index + 1; i <= m_tree.size() - 1; i += i & -i)
        m_tree[i] += change;
}

void SourceTextBlockHeights::rebuild() const
{
    const qsizetype n = m_heights.size();
    m_tree.fill(0, n + 1);
    for (qsizetype i = 1; i <= n; ++i) {
        m_tree[i] += m_heights.at(i - 1) + m_gaps.at(i - 1);
        const qsizetype parent = i + (i & -i);
        if (parent <= n)
            m_tree[parent] += m_tree[i];
    }
    m_stale = false;
}

qint64 SourceTextBlockHeights::prefix(qsizetype count) const
{
    if (m_stale)
        rebuild();
    qint64 sum = 0;
    for (qsizetype i = count; i > 0; i -= i & -i)
        sum += m_tree.at(i);
    return sum;
}

qint64 SourceTextBlockHeights::top(qsizetype index) const { return prefix(index) + m_gaps.at(index); }

qint64 SourceTextBlockHeights::total() const { return prefix(m_heights.size()); }

qsizetype SourceTextBlockHeights::indexAt(qint64 y) const
{
    const qsizetype n = m_heights.size();
    if (n == 0)
        return -1;
    if (m_stale)
        rebuild();
    // The most paragraphs whose gaps and heights together stay at or above `y`.
    qsizetype at = 0;
    qint64 remaining = y;
    qsizetype step = 1;
    while (step * 2 <= n)
        step *= 2;
    for (; step > 0; step /= 2) {
        if (at + step <= n && m_tree.at(at + step) <= remaining) {
            at += step;
            remaining -= m_tree.at(at);
        }
    }
    return std::clamp<qsizetype>(at, 0, n - 1);
}

} // namespace tovan
