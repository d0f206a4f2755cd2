"""Samples of `perf script -F tid,pid,time,ip,sym` output, for the phase-splitting scripts."""
import re

HEAD = re.compile(r"^\s*(\d+)/(\d+)\s+([\d.]+):")


def samples(lines):
    """Yields (is_main_thread, time, frames innermost first) for each sample."""
    cur = None
    for line in lines:
        m = HEAD.match(line)
        if m:
            if cur:
                yield cur
            pid, tid, t = int(m.group(1)), int(m.group(2)), float(m.group(3))
            cur = (pid == tid, t, [])
        elif cur and line.strip():
            parts = line.strip().split(None, 1)
            cur[2].append(parts[1] if len(parts) > 1 else "")
    if cur:
        yield cur


def main_thread(lines):
    """(time, frames) of the main thread's samples, in time order."""
    return [(t, f) for is_main, t, f in samples(lines) if is_main]
