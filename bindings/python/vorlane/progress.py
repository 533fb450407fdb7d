"""A progress bar: tqdm's when tqdm is installed, else a plain one on stderr."""

import sys
import time


class Progress:
    """tqdm's bar when tqdm is installed, else a plain one on stderr."""

    def __init__(self, total, unit="frame"):
        try:
            from tqdm import tqdm
            self._bar = tqdm(total=total, unit=unit, file=sys.stderr)
        except ImportError:
            self._bar = None
        self.total, self.done, self._shown = total, 0, 0.0

    def update(self, n=1):
        self.done += n
        if self._bar is not None:
            self._bar.update(n)
        elif time.monotonic() - self._shown > 0.2 or self.done == self.total:
            self._shown = time.monotonic()
            share = self.done / self.total if self.total else 1.0
            filled = int(share * 30)
            sys.stderr.write(f"\r[{'#' * filled}{'.' * (30 - filled)}] {self.done}/{self.total}")
            sys.stderr.flush()

    def close(self):
        if self._bar is not None:
            self._bar.close()
        else:
            sys.stderr.write("\n")
