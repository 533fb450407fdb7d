"""The font descriptions of the shared table (tests/support/font_words.txt),
read by Font.from_spec as the command line's --font reads them."""

import pathlib
import warnings

import pytest

import vorlane

TABLE = pathlib.Path(__file__).resolve().parents[1] / "support" / "font_words.txt"


def _cases():
    for number, line in enumerate(TABLE.read_text(encoding="utf-8").splitlines(), 1):
        if line.startswith("#") or not line.strip("\n"):
            continue
        words, expected = line.split("\t")
        yield pytest.param(words, expected, id=f"line{number}")


@pytest.mark.parametrize("words, expected", _cases())
def test_descriptions_give_the_tables_fonts(words, expected):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", vorlane.VorlaneWarning)
        if expected.startswith("error: "):
            with pytest.raises(ValueError) as refused:
                vorlane.Font.from_spec(words)
            assert expected[len("error: "):] in str(refused.value)
            return
        font = vorlane.Font.from_spec(words)
    styles = [s for s in ("bold", "italic", "underline", "strikethrough") if getattr(font, s)]
    assert f"{font.name}|{font.size:g}|{' '.join(styles)}" == expected
