"""The operation words of the shared table (tests/support/operation_words.txt),
read by vorlane.operations as the command line reads them."""

import pathlib

import pytest

from vorlane import operations

TABLE = pathlib.Path(__file__).resolve().parents[1] / "support" / "operation_words.txt"
FONT, IMAGE = object(), object()


def _cases():
    for number, line in enumerate(TABLE.read_text(encoding="utf-8").splitlines(), 1):
        if line.startswith("#") or not line.strip():
            continue
        words, expected = line.split("\t")
        yield pytest.param(words, expected, id=f"line{number}")


def _escaped(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")


def _notation(value):
    if value is FONT:
        return "font"
    if value is IMAGE:
        return "image"
    if value is None:
        return "nofont"
    if isinstance(value, bool):
        return "b:" + ("true" if value else "false")
    if isinstance(value, int):
        return f"i:{value}"
    if isinstance(value, float):
        return "@"
    return "s:" + _escaped(value)


@pytest.mark.parametrize("words, expected", _cases())
def test_words_give_the_tables_arguments(words, expected):
    if expected.startswith("error: "):
        with pytest.raises(operations.UsageError) as refused:
            operations.parse([words])
        assert expected[len("error: "):] in str(refused.value)
        return
    [operation] = operations.parse([words])
    got = [operation.name] + [_notation(v) for v in operation.arguments(0.5, FONT, IMAGE)]
    assert " ".join(got) == expected


def test_the_package_names_the_listed_codes():
    from vorlane import _errors
    lines = (TABLE.parent / "result_names.txt").read_text(encoding="utf-8").splitlines()
    listed = {int(code, 16): name for code, name in
              (line.split(" ") for line in lines if line and not line.startswith("#"))}
    assert _errors._NAMES == listed
    assert _errors.hresult_name(0x80020005) == "DISP_E_TYPEMISMATCH (0x80020005)"
