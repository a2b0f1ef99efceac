# SPDX-License-Identifier: MIT
"""Expands recurrence rules with python-dateutil, for the differential test.

Reads lines "SEED<TAB>RULE<TAB>K<TAB>FROM<TAB>TO" (stamps YYYYMMDDTHHMMSS, naive
wall times) and writes, for each, one line:
  ok<TAB>DTSTART<TAB>first K starts<TAB>starts in [FROM, TO)
or "skip<TAB>reason". DTSTART is the first start of the rule from SEED, so that
the series' DTSTART matches its rule (where it does not, dateutil leaves it
out, which RFC 5545 does not).

A rule whose expansion takes more than MAX_CALLS Python function calls is
skipped as too slow: a count of work rather than a clock, so that the same
rules are compared on every machine, however slow or loaded.
"""
import sys
from datetime import datetime, timedelta
from itertools import islice

from dateutil.rrule import rrulestr


MAX_CALLS = 25000


class Timeout(Exception):
    pass


class CallBudget:
    """Counts the calls of Python functions while active; raises Timeout past MAX_CALLS."""

    def __init__(self):
        self.calls = 0

    def __call__(self, frame, event, arg):
        if event == "call":
            self.calls += 1
            if self.calls > MAX_CALLS:
                raise Timeout()
        return None  # no tracing of the lines inside the call

    def __enter__(self):
        self.calls = 0
        sys.settrace(self)
        return self

    def __exit__(self, *_):
        sys.settrace(None)
        return False


def parse(stamp):
    return datetime.strptime(stamp, "%Y%m%dT%H%M%S")


def stamp(d):
    return "%04d%02d%02dT%02d%02d%02d" % (d.year, d.month, d.day, d.hour, d.minute, d.second)


def main():
    budget = CallBudget()
    out = []
    for line in sys.stdin:
        seed, rule, k, start, end = line.rstrip("\n").split("\t")
        try:
            with budget:
                first = next(iter(rrulestr(rule, dtstart=parse(seed))), None)
                if first is None:
                    raise ValueError("no start")
                series = rrulestr(rule, dtstart=first)
                head = list(islice(series, int(k)))
                if not head or head[0] != first:
                    raise ValueError("DTSTART does not start the series")
                window = series.between(parse(start), parse(end) - timedelta(seconds=1), inc=True)
            out.append("ok\t%s\t%s\t%s" % (stamp(first), " ".join(map(stamp, head)),
                                           " ".join(map(stamp, window))))
        except Timeout:
            out.append("skip\ttoo slow")
        except (ValueError, OverflowError, StopIteration) as e:
            out.append("skip\t%s" % e)
    sys.stdout.write("\n".join(out) + "\n")


main()
