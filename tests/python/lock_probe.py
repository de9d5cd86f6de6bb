"""Whether a velm call lets the interpreter lock go while its core works.

With a switch interval far longer than any test, the interpreter never
takes the lock from a thread: another thread runs only where one lets it
go. A probe thread, released once the call is under way, then waits for
the lock. It records where the caller was when it got in: inside the call
but in none of its Python callbacks can only be the core running without
the lock. Held throughout, the probe would get in only after the call, or
while a callback itself waits.

The verdict does not depend on how long anything takes: the call is made
again until the probe has got in (the lock freed for the whole of a call
is taken by a waiting thread within a few tries), and a lock held
throughout leaves it out of every try.
"""
import sys
import threading

TRIES = 30


class Probe:
    def __init__(self):
        self.in_call = False   # the caller is inside the velm call,
        self.in_callback = 0   # and inside this many of its callbacks
        self.go = threading.Event()
        self.seen = None
        self.thread = threading.Thread(target=self._wait)

    def _wait(self):
        self.go.wait()
        self.seen = (self.in_call, self.in_callback)  # the first chance it had

    def callback(self, function):
        """function, counted as a callback, and releasing the probe when it
        first runs (the call is under way)."""
        def counted(*args):
            self.in_callback += 1
            self.go.set()
            try:
                return function(*args)
            finally:
                self.in_callback -= 1
        return counted

    def released_by(self, call, released_by_callback=False):
        """Makes call until the probe got in (at most TRIES times) and
        returns where the caller was when it did."""
        old = sys.getswitchinterval()
        sys.setswitchinterval(1000.0)
        self.thread.start()
        try:
            for _ in range(TRIES):
                self.in_call = True
                if not released_by_callback:
                    self.go.set()
                call()
                self.in_call = False
                if self.seen is not None:
                    break
        finally:
            self.in_call = False
            self.go.set()
            self.thread.join()
            sys.setswitchinterval(old)
        return self.seen


def releases_the_lock(call, callbacks=None):
    """True when the core of call(*callbacks wrapped) ran with the lock
    free: callbacks is a list of the functions the call takes, or None."""
    probe = Probe()
    if callbacks is None:
        seen = probe.released_by(call)
    else:
        wrapped = [probe.callback(f) for f in callbacks]
        seen = probe.released_by(lambda: call(*wrapped), released_by_callback=True)
    return seen == (True, 0)
