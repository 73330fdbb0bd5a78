#!/usr/bin/env python3
"""Times commands in turn -- one run of each, then the next round -- so that
the drift of a shared machine falls on all of them alike, and prints for
each its median time and the median of its ratios to the first command's
run of the same round.

    in_turn.py ROUNDS NAME=COMMAND...     (COMMAND split as sh would, run
                                           without a shell, output discarded)

Two warm-up rounds are not counted. Prints one line per command:
NAME<TAB>median seconds<TAB>median ratio to the first.
"""
import shlex
import statistics
import subprocess
import sys
import time

rounds = int(sys.argv[1])
commands = [(name, shlex.split(command)) for name, command in
            (arg.split("=", 1) for arg in sys.argv[2:])]
times = {name: [] for name, _ in commands}
for n in range(rounds + 2):
    for name, command in commands:
        start = time.perf_counter()
        subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True)
        if n >= 2:
            times[name].append(time.perf_counter() - start)
first = times[commands[0][0]]
for name, _ in commands:
    ratio = statistics.median(t / f for t, f in zip(times[name], first))
    print(f"{name}\t{statistics.median(times[name]):.6f}\t{ratio:.4f}")
