#!/usr/bin/env python3
"""Summary of two commands timed in turn by the benchmark scripts.

    pair-summary.py A.times B.times NAME_A NAME_B

Each file holds one line per run, "wall-seconds peak-KiB" as /usr/bin/time
-f "%e %M" writes it. Prints min/median/max wall time and the median peak of
each, and the median of the pair-by-pair ratios B / A.
"""
import statistics
import sys


def runs(path):
    return [tuple(map(float, line.split())) for line in open(path) if line.strip()]


def show(name, timed):
    walls = [w for w, _ in timed]
    print("%-5s wall s: min %.2f median %.2f max %.2f | peak KiB median %d"
          % (name, min(walls), statistics.median(walls), max(walls), statistics.median(m for _, m in timed)))


a, b = runs(sys.argv[1]), runs(sys.argv[2])
name_a, name_b = sys.argv[3], sys.argv[4]
show(name_a, a)
show(name_b, b)
ratios = [y[0] / x[0] for x, y in zip(a, b) if x[0] > 0]
print("%s / %s wall time, pair by pair: median %.1fx (min %.1fx, max %.1fx)"
      % (name_b, name_a, statistics.median(ratios), min(ratios), max(ratios)))
