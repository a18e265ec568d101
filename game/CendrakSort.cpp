// Drawing order of the walking inhabitants: back to front, that is rows from the top of the map down
// and, inside a row, from the highest drawn position down. The game's own array is culled and sorted
// in place every frame (records move by value, no allocation), so an index into it is not stable
// from one frame to the next. Both sorts are quicksorts with a Lomuto partition around the middle
// element; the right part is handled by the loop, the left part by recursion.
#include "game/Cendrak.h"

#include <utility>

// Visible inhabitants first, in descending cell index: one row forms a contiguous run, rows come from
// the top down and, inside a row, cells from right to left.
void Cendrak::sortBonshommesToDisplay(vec2i min, vec2i max, unsigned& count) {
    count = nbBonshommes;
    unsigned i = 0;
    while (i < count) {
        const vec2i cell = bonshommes[i].cell;
        if (cell.x < min.x || cell.x >= max.x || cell.y < min.y || cell.y >= max.y) {
            count--;
            std::swap(bonshommes[i], bonshommes[count]); // look at entry i again: it is a new one
        } else {
            i++;
        }
    }
    if (count > 0)
        quicksortBonshommes(0, count - 1);
}

void Cendrak::quicksortBonshommes(unsigned lo, unsigned hi) {
    while (lo < hi) {
        const unsigned p = partitionForBonshommesQuicksort(lo, hi, lo + (hi - lo) / 2);
        if (p != lo)
            quicksortBonshommes(lo, p - 1);
        if (p == hi)
            return;
        lo = p + 1;
    }
}

// Larger cell indices end before the pivot; equal keys in no particular order.
unsigned Cendrak::partitionForBonshommesQuicksort(unsigned lo, unsigned hi, unsigned pivot) {
    const unsigned pivotKey = cellIndex(bonshommes[pivot].cell);
    std::swap(bonshommes[pivot], bonshommes[hi]);
    unsigned store = lo;
    for (unsigned j = lo; j < hi; j++) {
        if (cellIndex(bonshommes[j].cell) > pivotKey) {
            std::swap(bonshommes[store], bonshommes[j]);
            store++;
        }
    }
    std::swap(bonshommes[store], bonshommes[hi]);
    return store;
}

void Cendrak::quicksortBonshommesInCellByY(unsigned lo, unsigned hi) {
    while (lo < hi) {
        const unsigned p = partitionForBonshommesQuicksortByY(lo, hi, lo + (hi - lo) / 2);
        if (p != lo)
            quicksortBonshommesInCellByY(lo, p - 1);
        if (p == hi)
            return;
        lo = p + 1;
    }
}

// Higher drawn y ends before the pivot. A NaN compares false and never moves ahead.
unsigned Cendrak::partitionForBonshommesQuicksortByY(unsigned lo, unsigned hi, unsigned pivot) {
    const float pivotKey = bonshommes[pivot].displayPosition.y;
    std::swap(bonshommes[pivot], bonshommes[hi]);
    unsigned store = lo;
    for (unsigned j = lo; j < hi; j++) {
        if (bonshommes[j].displayPosition.y > pivotKey) {
            std::swap(bonshommes[store], bonshommes[j]);
            store++;
        }
    }
    std::swap(bonshommes[store], bonshommes[hi]);
    return store;
}
