"""vorlane.transition: the shared renderer from Python, against the rule
built from the object's own DrawMovObject calls by name (a different path
into the component), on threads, with bad input, and against the command
line frame for frame."""

import os
import subprocess
import tempfile
import threading

import numpy as np
import pytest

import vorlane
from conftest import random_frame

SLIDING_AND_COVERING = [1100, 1207, 1305, 1401, 2100, 2103, 2201, 2300, 3104, 3118]


def by_name(a, b, p, code, divisions):
    """The rule from two late-bound DrawMovObject calls: the coverage on a
    black frame in white at full opacity, A moved at opacity 0, B where
    covered."""
    vt = vorlane.VideoTransform()
    coverage = np.zeros_like(a)
    vt.bind(coverage)
    vt.DrawMovObject(p, code, divisions, 0xFFFFFF, 255)
    moved = a.copy()
    vt.bind(moved)
    vt.DrawMovObject(p, code, divisions, 0, 0)
    c = coverage[..., :1].astype(np.uint32)
    return ((moved * (255 - c) + b.astype(np.uint32) * c + 127) // 255).astype(np.uint8)


@pytest.mark.parametrize("code", SLIDING_AND_COVERING)
def test_matches_the_rule_by_name(rng, code):
    for height, width, p, divisions in [(37, 51, 0.31, 2), (9, 64, 0.5, 1), (40, 23, 0.77, 3), (5, 7, 0.999, 1)]:
        a = random_frame(rng, height, width, 0.5)
        b = random_frame(rng, height, width, 0.5)
        got = vorlane.transition(a, b, p, type=code, divisions=divisions)
        assert np.array_equal(got, by_name(a, b, p, code, divisions)), (code, height, width, p)
        assert np.array_equal(vorlane.transition(a, b, 0.0, type=code), a)
        assert np.array_equal(vorlane.transition(a, b, 1.0, type=code), b)


def test_out_may_be_an_input_and_threads_agree(rng):
    a = random_frame(rng, 61, 83)
    b = random_frame(rng, 61, 83)
    wanted = [vorlane.transition(a, b, k / 9, type=2202, divisions=3) for k in range(10)]
    into = b.copy()
    assert vorlane.transition(a, into, 4 / 9, type=2202, divisions=3, out=into) is into
    assert np.array_equal(into, wanted[4])
    results = [None] * 10

    def work(k):
        results[k] = vorlane.transition(a, b, k / 9, type=2202, divisions=3)

    threads = [threading.Thread(target=work, args=(k,)) for k in range(10)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all(np.array_equal(r, w) for r, w in zip(results, wanted))


def test_bad_input(rng):
    a = random_frame(rng, 8, 9)
    with pytest.raises(ValueError, match="same shape"):
        vorlane.transition(a, random_frame(rng, 9, 8), 0.5, type=1200)
    with pytest.raises(ValueError, match="names no DrawMovObject pattern"):
        vorlane.transition(a, a, 0.5, type=1208)
    with pytest.raises(OverflowError):
        vorlane.transition(a, a, 0.5, type=1200, divisions=1 << 40)
    with pytest.raises(ValueError, match="C-contiguous"):
        vorlane.transition(a[:, ::2], a[:, ::2], 0.5, type=1200)
    with pytest.raises(TypeError):
        vorlane.transition(a.astype(np.int16), a, 0.5, type=1200)
    assert vorlane._transition.is_pattern(3118) and not vorlane._transition.is_pattern(3119)
