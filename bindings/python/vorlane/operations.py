"""Operations written as words, the way the command line takes them:
``"Name arg ..."``, with ``@`` standing for the frame's progress
(docs/operations.md states the grammar; tests/support/operation_words.txt
holds the cases that this module and the command line both pass).

The words follow the command line's rules, so that a chain gives the same
bytes here as under ``vorlane stream``: arguments go over as strings, for
the component's own conversion to do the work, except ``0x...`` (a 32-bit
pattern: 0xFFFFFFFF is -1), ``true``/``false`` (booleans), ``@`` (the
progress, a float) and, where the parameter takes an object or a picture,
``font`` (the font given with the job), ``-`` (no font) and ``image`` (the
overlay picture given with the job).  A quoted word, and any word for a
string parameter, goes as it stands.  The members and their parameters come
from the component's type information.
"""

from dataclasses import dataclass, field

from ._transform import MEMBERS, Font


class UsageError(ValueError):
    """An operation that cannot be called as written."""


@dataclass(frozen=True)
class Word:
    text: str
    quoted: bool = False


def split_words(text):
    """Splits "Name arg ...": white space separates words, '...' and "..."
    group them, and a backslash, also inside quotes, escapes the next
    character (\\n is a line break, \\t a tab)."""
    words, current, in_word, quote, quoted = [], [], False, None, False
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            i += 1
            current.append({"n": "\n", "t": "\t"}.get(text[i], text[i]))
            in_word = True
        elif quote is not None:
            if c == quote:
                quote = None
            else:
                current.append(c)
        elif c in "'\"":
            quote, quoted, in_word = c, True, True
        elif c.isspace():
            if in_word:
                words.append(Word("".join(current), quoted))
            current, in_word, quoted = [], False, False
        else:
            current.append(c)
            in_word = True
        i += 1
    if quote is not None:
        raise UsageError(f'unclosed quote in "{text}"')
    if in_word:
        words.append(Word("".join(current), quoted))
    return words


def _edit_distance(a, b):
    row = list(range(len(b) + 1))
    for i in range(1, len(a) + 1):
        diagonal, row[0] = row[0], i
        for j in range(1, len(b) + 1):
            above = row[j]
            row[j] = min(row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1]))
            diagonal = above
    return row[len(b)]


_OPERATIONS = {m.name.lower(): m for m in MEMBERS if m.is_operation}
_METHODS = {m.name.lower(): m for m in MEMBERS}


def nearest(name):
    """The operation whose name is closest to ``name``, or up to three whose
    names hold it; "" when none is close."""
    wanted = name.lower()
    best, best_distance = "", max(3, len(wanted) // 3) + 1
    containing = []
    for key, member in _OPERATIONS.items():
        d = _edit_distance(wanted, key)
        if d < best_distance:
            best, best_distance = member.name, d
        if len(wanted) >= 3 and wanted in key:
            containing.append(member.name)
    if best or not containing:
        return best
    shown = containing[:3]
    return shown[0] if len(shown) == 1 else ", ".join(shown[:-1]) + " or " + shown[-1]


def _usage(member):
    return " ".join([member.name] + [p.name for p in member.inputs])


def _hex(word, member, position):
    text = word.text
    if len(text) < 3 or text[0] != "0" or text[1] not in "xX":
        return None
    digits = text[2:]
    if any(c not in "0123456789abcdefABCDEF" for c in digits):
        return None
    value = int(digits, 16)
    if len(digits.lstrip("0")) > 8:
        raise UsageError(f"{member.name}: argument {position + 1} ({member.inputs[position].name}) "
                         f"'{text}' does not fit in 32 bits")
    return value - (1 << 32) if value >= 1 << 31 else value


@dataclass
class Operation:
    """One operation with its member resolved and its words checked."""
    source: str
    member: object
    words: list

    @property
    def name(self):
        return self.member.name

    def _is(self, i, kinds, text):
        word = self.words[i]
        return self.member.inputs[i].kind in kinds and not word.quoted and word.text == text

    @property
    def uses_progress(self):
        # In a text, @ is only a character.
        return any(self.member.inputs[i].kind != "string" and not w.quoted and w.text == "@"
                   for i, w in enumerate(self.words))

    @property
    def uses_font(self):
        return any(self._is(i, ("font",), "font") for i in range(len(self.words)))

    @property
    def uses_image(self):
        return any(self._is(i, ("array", "pointer"), "image") for i in range(len(self.words)))

    def arguments(self, progress, font=None, image=None):
        """The Python values of the words for one frame."""
        values = []
        for i, (param, word) in enumerate(zip(self.member.inputs, self.words)):
            text = word.text
            if param.kind == "string":
                values.append(text)
            elif word.quoted:
                values.append(text)
            elif text == "@":
                values.append(float(progress))
            elif param.kind == "font" and text == "font":
                values.append(font)
            elif param.kind == "font" and text == "-":
                values.append(None)
            elif param.kind in ("array", "pointer") and text == "image":
                values.append(image)
            elif (number := _hex(word, self.member, i)) is not None:
                values.append(number)
            elif text.lower() in ("true", "false"):
                values.append(text.lower() == "true")
            else:
                values.append(text)
        return values


def parse(texts, progress_allowed=True):
    """Checks operation texts against the component's members: an unknown
    name (with the nearest one suggested), a member that is no operation, or
    a wrong number of arguments (with the parameters) is a UsageError."""
    operations = []
    for index, text in enumerate(texts):
        words = split_words(text)
        if not words:
            raise UsageError('an operation is empty; write it as "Name arg ..."')
        name, args = words[0].text, words[1:]
        member = _OPERATIONS.get(name.lower())
        if member is None:
            if name.lower() in _METHODS:
                raise UsageError(f"{_METHODS[name.lower()].name} is not an image operation")
            suggestion = nearest(name)
            raise UsageError(f"unknown operation '{name}'"
                             + (f"; did you mean {suggestion}?" if suggestion else ""))
        wanted = len(member.inputs)
        if len(args) != wanted:
            hint = ""
            if not args and index + 1 < len(texts):
                hint = (' (quote each operation with its arguments: "'
                        + " ".join([member.name] + list(texts[index + 1:index + 1 + wanted])) + '")')
            raise UsageError(f"{member.name} takes {wanted} argument{'s' if wanted != 1 else ''}, "
                             f"not {len(args)}: {_usage(member)}{hint}")
        operation = Operation(text, member, args)
        operation.arguments(0.0)  # 0x... words too wide are refused now
        if operation.uses_progress and not progress_allowed:
            raise UsageError(f"{member.name}: @ needs the number of frames")
        operations.append(operation)
    return operations


@dataclass
class Resources:
    """What the words ``font`` and ``image`` stand for; one per thread or
    process, since objects on different threads share nothing."""
    font_spec: str = ""
    image: object = None
    _font: object = field(default=None, repr=False)

    def font(self):
        if self._font is None:
            self._font = Font.from_spec(self.font_spec)
        return self._font


def apply(transform, operations, progress, resources=None):
    """Calls each operation on the transform's picture in order; returns the
    names of those that did nothing (S_FALSE)."""
    resources = resources or Resources()
    idle = []
    for operation in operations:
        font = resources.font() if operation.uses_font else None
        image = resources.image if operation.uses_image else None
        if operation.uses_image and image is None:
            raise UsageError("'image' needs an overlay picture")
        method = getattr(transform, operation.name)
        if not method(*operation.arguments(progress, font, image)):
            idle.append(operation.name)
    return idle


def progress_of(index, frames):
    """What ``@`` stands for in frame ``index`` of ``frames``: index / (frames
    - 1), and 1 for a single frame."""
    return 1.0 if frames <= 1 else index / (frames - 1)
