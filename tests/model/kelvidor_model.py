"""A reference model of a kelvidor run, written from the rules of the book format.

It is deliberately plain: one byte at a time, the scanner states as the rules name
them, every counter a 16-bit value. `run_model` takes the command line and the files
of a folder and gives back the console bytes, the exit status and the files that the
run writes. The differential driver (differential.py) compares it with the real
program on generated books.

What it covers: the command line as the generator uses it (control file, NAME/C,
NAME/O, UTF-8/E, TEXT/E, N/J, VALUE/S), the configuration file (loading, signature,
attribute resolution), the control file (read once, layout rules, its error), the
checks that a missing document and two documents with one copy fail before anything
is written, both passes with the per-document start state of pass 2, the scanner
and every marker command, heading numbering in every style with its messages, symbol
names, the symbol table and references, page counting, the table of contents, the
lists of figures and tables with their paging, and the symbol listing.
What it leaves out: folders in names, links, devices, I/O faults, documents that
change during a run, and the room of the symbol table (a run here never fills it).
"""

from __future__ import annotations

import struct
import unicodedata
from dataclasses import dataclass, field

SYMBOL_ROOM = 250000
CONFIG_SIZE = 1136
SIGNATURE = b"Quorvalle Druminex Co"

SCAN_TEXT, SCAN_LEAD_IN_1, SCAN_LEAD_IN_2, SCAN_COMMAND, SCAN_LEVEL, SCAN_NAME = (
    0, 1, 2, 9, 10, 11)

# Under UTF-8/E a byte from 0x80 on is judged as this value, which equals no
# character that any rule tests for.
NO_CHARACTER = 0x100

LEADER_TEXT = b"   " + b". " * 26
# The command characters besides the blank.
COMMANDS = frozenset(b"#*?PpFfTt@")
FF, CR, LF, BLANK = 0x0C, 0x0D, 0x0A, 0x20


class Fatal(Exception):
    """A message that ends the run with status 1."""


def wrap16(value: int) -> int:
    return (value + 0x8000) % 0x10000 - 0x8000


def decimal(value: int) -> bytes:
    return str(value).encode()


def field_text(data: bytes, offset: int, size: int) -> bytes:
    raw = data[offset:offset + size]
    end = raw.find(0)
    return raw if end < 0 else raw[:end]


def int16(data: bytes, offset: int) -> int:
    return struct.unpack_from("<h", data, offset)[0]


def _roman(n: int) -> str:
    text = ""
    for value, letters in ((90, "XC"), (50, "L"), (40, "XL"), (10, "X"), (9, "IX"),
                           (5, "V"), (4, "IV"), (1, "I")):
        while n >= value:
            text += letters
            n -= value
    return text


def _alpha(n: int) -> str:
    if n <= 26:
        return chr(64 + n)
    return chr(64 + (n - 1) // 26) + chr(64 + (n - 1) % 26 + 1)


ROMAN_TABLE = ["0"] + [_roman(n) for n in range(1, 100)]
ALPHA_TABLE = ["0"] + [_alpha(n) for n in range(1, 100)]


# --- columns of UTF-8 text in the listings ---------------------------------------
# Under UTF-8/E the listings count the columns a character takes. This takes the
# character data of Python's unicodedata, whose Unicode version may differ from the
# one the program is built with (unicodedata.unidata_version): the generator keeps to
# characters that both versions know alike.

# Ideograph blocks whose code points are wide also while they are unassigned.
WIDE_WHEN_UNASSIGNED = ((0x3400, 0x4DBF), (0x4E00, 0x9FFF), (0xF900, 0xFAFF),
                        (0x20000, 0x2FFFD), (0x30000, 0x3FFFD))


def character_columns(character: str) -> int:
    category = unicodedata.category(character)
    if category in ("Mn", "Me", "Cf"):
        return 0
    if category == "Cn":
        # unicodedata gives no East Asian Width of its own to an unassigned code point.
        code = ord(character)
        return 2 if any(low <= code <= high for low, high in WIDE_WHEN_UNASSIGNED) else 1
    return 2 if unicodedata.east_asian_width(character) in ("W", "F") else 1


def sequence_length(lead: int) -> int:
    if 0xC2 <= lead <= 0xDF:
        return 2
    if 0xE0 <= lead <= 0xEF:
        return 3
    if 0xF0 <= lead <= 0xF4:
        return 4
    return 0


def utf8_characters(text: bytes):
    """The characters of a text as (bytes, columns); a byte of no valid sequence is one
    character of one column."""
    at = 0
    while at < len(text):
        length = sequence_length(text[at])
        if length:
            try:
                character = text[at:at + length].decode("utf-8")
            except UnicodeDecodeError:
                pass
            else:
                yield length, character_columns(character)
                at += length
                continue
        yield 1, 1
        at += 1


def text_columns(text: bytes) -> int:
    return sum(columns for _, columns in utf8_characters(text))


def fit_columns(text: bytes, room: int):
    """The bytes and columns of the longest start of whole characters within room."""
    length = columns = 0
    for size, width in utf8_characters(text):
        if columns + width > room:
            break
        length += size
        columns += width
    return length, columns


def without_cut_character(text: bytes) -> bytes:
    """The text without a character that its end cut short."""
    for tail in range(1, min(3, len(text)) + 1):
        lead = text[-tail]
        if 0x80 <= lead <= 0xBF:
            continue
        if sequence_length(lead) <= tail:
            return text
        # The second byte rules out overlong forms, surrogates and code points past
        # U+10FFFF; the bytes after it complete the character whatever they are.
        if tail >= 2:
            low, high = {0xE0: (0xA0, 0xBF), 0xED: (0x80, 0x9F), 0xF0: (0x90, 0xBF),
                         0xF4: (0x80, 0x8F)}.get(lead, (0x80, 0xBF))
            if not low <= text[-tail + 1] <= high:
                return text
        return text[:-tail]
    return text


@dataclass
class Attribute:
    code: int
    on: bytes
    off: bytes


@dataclass
class Config:
    raw: bytes
    attribute_table: list = field(default_factory=list)
    sets: dict = field(default_factory=dict)

    def __post_init__(self) -> None:
        d = self.raw
        self.separators = [d[748 + 2 * i] for i in range(9)]
        self.styles = [struct.unpack_from("<b", d, 749 + 2 * i)[0] for i in range(9)]
        self.toc_depth = int16(d, 766)
        self.toc_indent = int16(d, 768)
        self.toc_full_number = int16(d, 770)
        self.chapter_pages = int16(d, 772) == 1
        self.figures_by_chapter = int16(d, 774) == 1
        self.tables_by_chapter = int16(d, 776) == 1
        self.toc_lines_per_page = int16(d, 778)
        self.figure_lines_per_page = int16(d, 780)
        self.table_lines_per_page = int16(d, 782)
        self.toc_text_column = int16(d, 784)
        self.figure_suffix = d[806]
        self.table_suffix = d[807]
        self.toc_heading = field_text(d, 808, 81)
        self.figure_heading = field_text(d, 889, 81)
        self.table_heading = field_text(d, 970, 81)
        self.figure_label = field_text(d, 1051, 26)
        self.table_label = field_text(d, 1077, 26)
        self.line_end = field_text(d, 1103, 3)
        self.lead_in = (d[1106], d[1107], d[1108])


# The attribute sets in the order in which they are resolved, with their offsets.
def _set_order() -> list:
    order = []
    for level in range(9):
        order.append((("toc", level), 332 + 16 * level))
        order.append((("heading", level), 476 + 16 * level))
    order += [("toc_page", 620), ("figure_page", 636), ("table_page", 652),
              ("figure_caption", 668), ("table_caption", 684)]
    return order


def plain_name(name: bytes) -> bytes:
    """The name with its "." parts and doubled slashes taken out, as names are compared."""
    parts = [part for part in name.split(b"/") if part not in (b"", b".")]
    return (b"/" if name.startswith(b"/") else b"") + b"/".join(parts)


def read_file(files: dict, name: bytes):
    """The bytes of the file of that name in the folder of the run, or None."""
    wanted = plain_name(name)
    for key, data in files.items():
        if plain_name(key.encode("latin-1")) == wanted:
            return data
    return None


def load_configuration(name: str, files: dict) -> Config:
    shown = name.encode("latin-1")
    data = read_file(files, shown)
    if data is None:
        raise Fatal(b"\nUnable to open configuration file " + shown + b"\n")
    if len(data) < CONFIG_SIZE:
        raise Fatal(b"\nUnable to read configuration data from file " + shown + b"\n")
    data = data[:CONFIG_SIZE]
    if field_text(data, 1110, 26) != SIGNATURE:
        raise Fatal(b"File " + shown +
                    b" does not contain a usable copy of configuration data\n")
    config = Config(data)
    for i in range(15):
        base = 2 + 22 * i
        if data[base] == 0:
            break
        config.attribute_table.append(Attribute(data[base], field_text(data, base + 1, 10),
                                                field_text(data, base + 11, 11)))
    for key, offset in _set_order():
        entries = []
        for code in field_text(data, offset + 10, 6):
            found = find_attribute(config, code)
            if found is None:
                raise Fatal(b"Invalid attribute code " + bytes([code]) + b"\n")
            if len(entries) < 5:
                entries.append(found)
        config.sets[key] = entries
    return config


def find_attribute(config: Config, code: int):
    if not (0x41 <= code <= 0x5A or 0x61 <= code <= 0x7A):
        return None
    for entry in config.attribute_table:
        if entry.code == code:
            return entry
    return None


@dataclass
class Symbol:
    name: bytes
    kind: int
    numbers: list
    page_major: int
    page_minor: int


@dataclass
class StartState:
    """What a document starts with in pass 1, and so again in pass 2."""
    counters: list
    figures: list
    tables: list
    page: int
    marker: dict
    capture: bytes


class Run:
    def __init__(self, config: Config, utf8: bool, text: bool = False) -> None:
        self.config = config
        self.utf8 = utf8
        # TEXT/E: a line end ends its line in every state, and what is no marker is
        # text as written, blanks and all, leaving the line's flags alone.
        self.text = text
        self.console = bytearray()
        self.pass_number = 1
        self.counters = [0] * 9
        self.figures = [0, 0]
        self.tables = [0, 0]
        self.page = 1
        # MarkerState
        self.toc_heading = self.capturing = self.figure_caption = False
        self.table_caption = self.symbol_reference = self.number_reference = False
        self.flags_before_heading = (False,) * 6
        self.heading_level = 0
        self.name = bytearray()
        self.capture = bytearray()
        self.held = bytearray()
        self.symbols: dict[bytes, Symbol] = {}
        self.toc = bytearray()
        self.figure_list = bytearray()
        self.table_list = bytearray()
        self.toc_lines = 99
        self.figure_lines = 99
        self.table_lines = 99
        self.toc_level_indent = [0] * 10
        self.out = bytearray()
        self.input_name = b""
        self.marked = False

    # --- state carried from one document to the next -------------------------------
    def snapshot(self) -> StartState:
        marker = dict(toc_heading=self.toc_heading, capturing=self.capturing,
                      figure_caption=self.figure_caption, table_caption=self.table_caption,
                      symbol_reference=self.symbol_reference,
                      number_reference=self.number_reference,
                      heading_level=self.heading_level)
        return StartState(list(self.counters), list(self.figures), list(self.tables),
                          self.page, marker, bytes(self.capture))

    def restore(self, state: StartState) -> None:
        self.counters = list(state.counters)
        self.figures = list(state.figures)
        self.tables = list(state.tables)
        self.page = state.page
        for key, value in state.marker.items():
            setattr(self, key, value)
        self.capture = bytearray(state.capture)

    # --- output -------------------------------------------------------------------
    def put(self, byte: int) -> None:
        if self.capturing and len(self.capture) < 80:
            self.capture.append(byte)
        self.out.append(byte)

    def put_text(self, text: bytes) -> None:
        for byte in text:
            self.put(byte)

    def write_held(self) -> None:
        held = bytes(self.held)
        self.held.clear()
        self.put_text(held)

    def attributes_on(self, key, stream=None) -> None:
        for entry in self.config.sets.get(key, []) if key is not None else []:
            self._write_sequence(entry.on, stream)

    def attributes_off(self, key, stream=None) -> None:
        for entry in self.config.sets.get(key, []) if key is not None else []:
            self._write_sequence(entry.off, stream)

    def _write_sequence(self, sequence: bytes, stream) -> None:
        if stream is None:
            self.put_text(sequence)
        else:
            stream += sequence

    def count_page(self) -> None:
        self.page = wrap16(self.page + 1)

    # --- numbers ------------------------------------------------------------------
    def format_level(self, index: int) -> bytes:
        value = self.counters[index]
        style = self.config.styles[index]
        if style in (1, 2):
            table, what = ROMAN_TABLE, b"roman numerals"
        elif style in (3, 4):
            table, what = ALPHA_TABLE, b"alpha"
        else:
            return decimal(value)
        if value > 99:
            self.console += (b"\nLevel number " + decimal(value) +
                             b" too large for conversion to " + what + b"\n")
            return decimal(value)
        if value < 0:
            return decimal(value)
        text = table[value]
        return (text.lower() if style in (2, 4) else text).encode()

    # --- the scanner --------------------------------------------------------------
    def decision(self, byte: int) -> int:
        if self.utf8 and byte >= 0x80:
            return NO_CHARACTER
        return byte & 0x7F

    def process_document(self, data: bytes) -> bytes:
        self.out = bytearray()
        state = SCAN_TEXT
        for byte in data:
            c = self.decision(byte)
            if state == SCAN_TEXT:
                state = self.scan_text(c, byte)
            elif state == SCAN_LEAD_IN_1:
                state = self.scan_lead_in(c, byte, 1)
            elif state == SCAN_LEAD_IN_2:
                state = self.scan_lead_in(c, byte, 2)
            elif state == SCAN_COMMAND:
                state = self.handle_command(c, byte)
            elif state == SCAN_LEVEL:
                state = self.handle_level_digit(c, byte)
            else:
                state = self.handle_name_character(c, byte)
        if state == SCAN_LEVEL and self.text:
            self.restore_flags(self.flags_before_heading)
            self.write_held()
        elif state in (SCAN_LEAD_IN_1, SCAN_LEAD_IN_2, SCAN_COMMAND, SCAN_LEVEL):
            self.write_held()
        if state == SCAN_LEVEL and not self.text:
            # A heading command with no level digit is text, as with a wrong digit.
            self.table_caption = self.figure_caption = self.toc_heading = False
            self.capturing = False
        # A heading or caption line that is still open is completed in its own
        # document, so that its off-sequences do not land in the next one.
        self.finish_line(None)
        return bytes(self.out)

    def scan_text(self, c: int, b: int) -> int:
        if c == self.config.lead_in[0]:
            self.held = bytearray([b])
            state = SCAN_LEAD_IN_1
        elif c in (CR, LF, FF):
            self.finish_line(b)
            state = SCAN_TEXT
        else:
            self.put(b)
            state = SCAN_TEXT
        if c == FF:
            self.count_page()
        return state

    def scan_lead_in(self, c: int, b: int, seen: int) -> int:
        following = self.config.lead_in[seen]
        if following == 0:
            return self.handle_command(c, b)
        if c == following:
            self.held.append(b)
            return SCAN_LEAD_IN_2 if seen == 1 else SCAN_COMMAND
        if c == self.config.lead_in[0]:
            self.write_held()
            self.held.append(b)
            return SCAN_LEAD_IN_1
        return self.back_to_text(c, b)

    def back_to_text(self, c: int, b: int) -> int:
        """A marker that proves to be none: its bytes and b are text (b may end a page)."""
        if self.text and c in (CR, LF, FF):
            self.write_held()
            return self.end_line(c, b)
        if c == FF:
            self.count_page()
        self.write_held()
        self.put(b)
        return SCAN_TEXT

    def end_line(self, c: int, b: int) -> int:
        """A line end as plain text has it: the line's entry, then the page of a form feed."""
        self.finish_line(b)
        if c == FF:
            self.count_page()
        return SCAN_TEXT

    def finish_line(self, b) -> None:
        if self.capturing:
            self.capturing = False
            level_key = ("heading", self.heading_level - 1) if self.heading_level else None
            if self.toc_heading:
                self.attributes_off(level_key)
                self.write_toc_entry()
            elif self.figure_caption:
                self.write_list_entry(figure=True)
                self.attributes_off("figure_caption")
            elif self.table_caption:
                self.write_list_entry(figure=False)
                self.attributes_off("table_caption")
            else:
                self.attributes_off(level_key)
        if b is not None:
            self.put(b)
        self.capture.clear()

    def line_flags(self) -> tuple:
        return (self.toc_heading, self.capturing, self.figure_caption, self.table_caption,
                self.symbol_reference, self.number_reference)

    def restore_flags(self, flags: tuple) -> None:
        (self.toc_heading, self.capturing, self.figure_caption, self.table_caption,
         self.symbol_reference, self.number_reference) = flags

    def clear_flags(self) -> None:
        self.toc_heading = self.capturing = self.figure_caption = False
        self.table_caption = self.symbol_reference = self.number_reference = False

    def handle_command(self, c: int, b: int) -> int:
        if self.text and c == BLANK:
            # Held behind the lead-in characters, to go back with them.
            self.held.append(b)
            return SCAN_COMMAND
        if self.text and c not in COMMANDS:
            return self.back_to_text(c, b)
        flags_before = self.line_flags()
        self.clear_flags()
        if c == BLANK:
            return SCAN_COMMAND
        if c in (0x23, 0x2A):  # "#", "*"
            self.flags_before_heading = flags_before
            self.held.append(b)
            self.toc_heading = c == 0x23
            self.capturing = True
            return SCAN_LEVEL
        if c == 0x3F:  # "?"
            self.symbol_reference = self.number_reference = True
            self.name.clear()
            return SCAN_NAME
        if c in (0x50, 0x70):  # "P"
            self.symbol_reference = True
            self.name.clear()
            return SCAN_NAME
        if c in (0x46, 0x66):
            self.caption(figure=True)
            return SCAN_NAME
        if c in (0x54, 0x74):
            self.caption(figure=False)
            return SCAN_NAME
        if c == 0x40:  # "@"
            self.put_text(self.format_level(0))
            return SCAN_TEXT
        return self.back_to_text(c, b)

    def caption(self, figure: bool) -> None:
        cfg = self.config
        if figure:
            self.figure_caption = True
            numbers, by_chapter = self.figures, cfg.figures_by_chapter
            key, label, suffix = "figure_caption", cfg.figure_label, cfg.figure_suffix
        else:
            self.table_caption = True
            numbers, by_chapter = self.tables, cfg.tables_by_chapter
            key, label, suffix = "table_caption", cfg.table_label, cfg.table_suffix
        self.capturing = True
        self.name.clear()
        if by_chapter:
            numbers[0] = self.counters[0]
            numbers[1] = wrap16(numbers[1] + 1)
        else:
            numbers[0] = wrap16(numbers[0] + 1)
        self.attributes_on(key)
        self.put_text(label)
        self.put(BLANK)
        if numbers[0] != 0:
            self.put_text(self.format_level(0) if by_chapter else decimal(numbers[0]))
            if numbers[1] != 0:
                self.put(0x2D)
                self.put_text(decimal(numbers[1]))
        if suffix:
            self.put(suffix)
        self.capture.clear()

    def handle_level_digit(self, c: int, b: int) -> int:
        cfg = self.config
        if 0x31 <= c <= 0x39:
            level = c - 0x30
            self.heading_level = level
            self.counters[level - 1] = wrap16(self.counters[level - 1] + 1)
            if level == 1:
                if cfg.chapter_pages:
                    self.page = 1
                if cfg.figures_by_chapter:
                    self.figures[1] = 0
                if cfg.tables_by_chapter:
                    self.tables[1] = 0
            for i in range(level, 9):
                self.counters[i] = 0
            self.attributes_on(("heading", level - 1))
            for i in range(level):
                self.put_text(self.format_level(i))
                if cfg.separators[i]:
                    self.put(cfg.separators[i])
            self.name.clear()
            self.capture.clear()
            return SCAN_NAME
        if self.text:
            # Only text after all: the line keeps what it was told before the "#".
            self.restore_flags(self.flags_before_heading)
            return self.back_to_text(c, b)
        self.table_caption = self.figure_caption = self.toc_heading = False
        state = self.back_to_text(c, b)
        self.capturing = False
        return state

    def handle_name_character(self, c: int, b: int) -> int:
        if c == FF and self.text:
            self.name.clear()
            return self.end_line(c, b)
        if c == FF:
            self.name.clear()
            self.count_page()
            self.put(b)
            return SCAN_TEXT
        if c in (0x2D, 0x5F) and len(self.name) < 10:
            self.name.append(c)
            return SCAN_NAME
        if 0x30 <= c <= 0x39 or 0x41 <= c <= 0x5A or 0x61 <= c <= 0x7A:
            if len(self.name) < 10:
                self.name.append(c - 0x20 if 0x61 <= c <= 0x7A else c)
            return SCAN_NAME
        if self.name:
            name = bytes(self.name)
            if self.capturing:
                self.define_symbol(name)
            elif self.symbol_reference:
                self.reference_symbol(name)
            self.name.clear()
        if self.text and c in (CR, LF):
            return self.end_line(c, b)
        self.put(b)
        return SCAN_TEXT

    # --- symbols ------------------------------------------------------------------
    def define_symbol(self, name: bytes) -> None:
        if self.pass_number != 1:
            return
        if name in self.symbols:
            self.console += (b"\nSymbol " + name + b" in file " + self.input_name +
                             b" was previously defined\n")
            return
        if len(self.symbols) >= SYMBOL_ROOM:
            self.console += (b"\nNo room for symbol " + name + b" in file " +
                             self.input_name + b"\n")
            return
        if self.config.chapter_pages:
            major, minor = self.counters[0], self.page
        else:
            major, minor = self.page, 0
        if self.figure_caption:
            kind, numbers = ord("F"), list(self.figures) + [0] * 7
        elif self.table_caption:
            kind, numbers = ord("T"), list(self.tables) + [0] * 7
        else:
            kind, numbers = ord("P"), list(self.counters)
        self.symbols[name] = Symbol(name, kind, numbers, major, minor)

    def reference_symbol(self, name: bytes) -> None:
        symbol = self.symbols.get(name)
        if symbol is not None:
            if self.number_reference:
                self.put_text(self.symbol_number(symbol, b"-" if symbol.kind in
                                                 (ord("F"), ord("T")) else b"."))
            else:
                text = decimal(symbol.page_major)
                if symbol.page_minor != 0:
                    text += b"-" + decimal(symbol.page_minor)
                self.put_text(text)
        elif self.pass_number == 2:
            self.console += (b"\nUndefined symbol " + name + b" in file " +
                             self.input_name + b"\n")
        else:
            self.marked = True

    @staticmethod
    def symbol_number(symbol: Symbol, separator: bytes) -> bytes:
        text = decimal(symbol.numbers[0])
        for value in symbol.numbers[1:]:
            if value == 0:
                break
            text += separator + decimal(value)
        return text

    # --- listings -----------------------------------------------------------------
    def start_listing_page(self, stream: bytearray, key: str, heading: bytes) -> None:
        stream.append(FF)
        self.attributes_on(key, stream)
        stream += heading
        self.attributes_off(key, stream)
        stream += self.config.line_end * 2

    def page_field(self) -> bytes:
        if self.config.chapter_pages:
            chapter = self.format_level(0)[:6]
            return b" " * (6 - len(chapter)) + chapter + b"-" + decimal(self.page)
        return b"  " + decimal(self.page)

    @staticmethod
    def leader(width: int) -> bytes:
        if width <= 0:
            return b""
        start = 1 if width % 2 else 0
        return LEADER_TEXT[start:start + width]

    def captured_text(self) -> bytes:
        capture = bytes(self.capture)
        if self.utf8 and len(capture) == 80:
            capture = without_cut_character(capture)
        end = capture.find(0)
        return capture if end < 0 else capture[:end]

    def columns(self, text: bytes) -> int:
        return text_columns(text) if self.utf8 else len(text)

    def fit(self, text: bytes, room: int):
        if not self.utf8:
            length = max(min(len(text), room), 0)
            return length, length
        return fit_columns(text, room)

    def write_toc_entry(self) -> None:
        cfg = self.config
        if self.pass_number != 1:
            return
        number = b""
        level = 0
        for i in range(9):
            if self.counters[i] == 0:
                break
            text = self.format_level(i)
            if not cfg.toc_full_number:
                number = b""
            number += text
            if cfg.separators[i]:
                number += bytes([cfg.separators[i]])
            level = i + 1
        # An entry made before the first chapter (level 0, with an empty number) is
        # listed, indented and surrounded as a level-1 entry.
        level = max(level, 1)
        if level > cfg.toc_depth:
            return
        stream = self.toc
        if self.toc_lines >= cfg.toc_lines_per_page:
            self.start_listing_page(stream, "toc_page", cfg.toc_heading)
            self.toc_lines = 2
        prefix = 0
        if cfg.toc_indent:
            prefix = self.toc_level_indent[level - 1]
            stream += b" " * prefix
        key = ("toc", level - 1)
        self.attributes_on(key, stream)
        stream += number if number else b" "
        n = self.columns(number) if number else 1
        if cfg.toc_indent == 0:
            pad = cfg.toc_text_column - n
            if pad <= 0:
                pad = 1
            stream += b" " * pad
            column = n + pad
        else:
            column = prefix + n
        e = column + 1
        self.toc_level_indent[level] = e
        text = self.captured_text()
        # A text column beyond 56 leaves no room: no text, and no leader either.
        length, columns = self.fit(text, 57 - e)
        stream += text[:length]
        stream += self.leader(58 - e - columns)
        stream += self.page_field()
        self.attributes_off(key, stream)
        stream += cfg.line_end
        self.toc_lines = wrap16(self.toc_lines + 1)

    def write_list_entry(self, figure: bool) -> None:
        cfg = self.config
        if self.pass_number != 1:
            return
        if figure:
            stream, numbers, by_chapter = self.figure_list, self.figures, cfg.figures_by_chapter
            label, per_page, lines = cfg.figure_label, cfg.figure_lines_per_page, self.figure_lines
            key, heading = "figure_page", cfg.figure_heading
        else:
            stream, numbers, by_chapter = self.table_list, self.tables, cfg.tables_by_chapter
            label, per_page, lines = cfg.table_label, cfg.table_lines_per_page, self.table_lines
            key, heading = "table_page", cfg.table_heading
        if lines >= per_page:
            self.start_listing_page(stream, key, heading)
            lines = 2
        number = self.format_level(0) if by_chapter else decimal(numbers[0])
        if numbers[1] != 0:
            number += b"-" + decimal(numbers[1])
        stream += label + number[:6].ljust(6)
        n = self.columns(label) + 7
        text = self.captured_text()
        length, columns = self.fit(text, 56 - n)
        stream += text[:length]
        stream += self.leader(58 - n - columns)
        stream += self.page_field()
        stream += cfg.line_end
        lines = wrap16(lines + 1)
        if figure:
            self.figure_lines = lines
        else:
            self.table_lines = lines

    def symbol_listing(self) -> bytes:
        lines = bytearray()
        for name in sorted(self.symbols, key=lambda n: bytes(x ^ 0x80 for x in n)):
            symbol = self.symbols[name]
            lines += name.ljust(15) + b"  " + bytes([symbol.kind]) + b"  "
            lines += decimal(symbol.page_major) + b"-" + decimal(symbol.page_minor) + b"  "
            lines += self.symbol_number(symbol, b".") + b"\n"
        return bytes(lines)


# --- the control file and the names -------------------------------------------------
WHITE = b" \t\n\v\f\r"


def read_control_file(data: bytes) -> list:
    """The document names, in order; raises Fatal on a line that names nothing."""
    end = data.find(0x1A)
    if end >= 0:
        data = data[:end]
    data = data.replace(b"\r\n", b"\n")
    lines = data.split(b"\n")
    has_final_feed = lines[-1] == b""
    if has_final_feed:
        lines.pop()
    names = []
    for index, line in enumerate(lines):
        # A 0 byte ends the line's text. A line that ends there or at the end of the
        # file without its line feed is skipped when it holds one white-space
        # character or none; one with its line feed only when it is empty.
        cut = line.find(0)
        if cut >= 0:
            line = line[:cut]
        short = cut >= 0 or (index == len(lines) - 1 and not has_final_feed)
        if not line:
            continue
        if short and len(line) == 1 and line[0] in WHITE:
            continue
        i = 0
        while i < len(line) and line[i] != CR and line[i] in WHITE:
            i += 1
        if i == len(line) or line[i] == CR:
            raise Fatal(b"\nControl file error, unexpected end of line or end of file\n")
        names.append(line[i:])
    return names


def output_name(input_name: bytes) -> bytes:
    slash = input_name.rfind(b"/")
    head, tail = input_name[:slash + 1], input_name[slash + 1:]
    for i, byte in enumerate(tail):
        if byte == 0x2E or byte in WHITE:
            tail = tail[:i]
            break
    return head + tail + b".APN"


def listing_names(control: bytes) -> list:
    slash = control.rfind(b"/")
    head, tail = control[:slash + 1], control[slash + 1:]
    stop = tail.find(b".")
    if stop >= 0:
        tail = tail[:stop]
    return [head + tail + b"." + ext for ext in (b"TOC", b"FIG", b"TBL")]


# --- the run ------------------------------------------------------------------------
@dataclass
class Outcome:
    console: bytes
    status: int
    files: dict  # name (bytes) -> bytes written


def parse_arguments(args: list):
    control = None
    config_name = b"VRX.CFG"
    symbols = None
    utf8 = text = False
    s_values = 0
    for arg in args:
        slash = arg.rfind(b"/")
        if slash >= 0 and len(arg) - slash == 2:
            value, letter = arg[:slash], chr(arg[slash + 1]).upper()
            if letter == "C":
                config_name = value
            elif letter == "O":
                symbols = value
            elif letter == "E":
                if value.upper() == b"UTF-8":
                    utf8 = True
                elif value.upper() == b"TEXT":
                    text = True
                else:
                    raise Fatal(b"Invalid command line format\n")
            elif letter == "J":
                # A count of threads that does not fit 32 bits is refused as well.
                if not value.isdigit() or not 1 <= int(value) < 1 << 32:
                    raise Fatal(b"Invalid command line format\n")
            elif letter == "W":
                if not value.isdigit() or int(value) >= 1 << 32:
                    raise Fatal(b"Invalid command line format\n")
            elif letter == "S":
                s_values += 1
                if s_values > 5:
                    raise Fatal(b"Invalid command line format\n")
            else:
                raise Fatal(b"Invalid command line format\n")
        elif arg.endswith(b"/") or control is not None or not arg:
            raise Fatal(b"Invalid command line format\n")
        else:
            control = arg
    if control is None:
        raise Fatal(b"Invalid command line format\n")
    return control, config_name, symbols, utf8, text


def run_model(args: list, files: dict, version: str) -> Outcome:
    """args: the arguments after the program's name (bytes); files: name -> bytes."""
    console = bytearray(b"KELVIDOR " + version.encode() +
                        b" - document numbering post-processor\n")
    console += b"Room for %d symbol table entries\n\n" % SYMBOL_ROOM
    written: dict = {}
    try:
        control, config_name, symbols_name, utf8, text = parse_arguments(args)
        config = load_configuration(config_name.decode("latin-1"), files)
        control_data = read_file(files, control)
        if control_data is None:
            raise Fatal(b"\nUnable to open control file " + control + b"\n")
        names = read_control_file(control_data)
        check_outputs(control, config_name, symbols_name, names, files)
        run = Run(config, utf8, text)
        run.console = console
        for listing in listing_names(control):
            written[listing] = b""
        records = []
        for name in names:
            run.input_name = name
            records.append((run.snapshot(), False))
            console += b"Pass 1, file " + name.rjust(25) + b"\r"
            run.marked = False
            copy = run.process_document(read_file(files, name))
            records[-1] = (records[-1][0], run.marked)
            written[output_name(name)] = copy
        run.pass_number = 2
        for name, (start, marked) in zip(names, records):
            if not marked:
                continue
            run.input_name = name
            run.restore(start)
            console += b"Pass 2, file " + name.rjust(25) + b"\r"
            written[output_name(name)] = run.process_document(read_file(files, name))
        toc, fig, tbl = listing_names(control)
        written[toc] = bytes(run.toc)
        written[fig] = bytes(run.figure_list)
        written[tbl] = bytes(run.table_list)
        if symbols_name is not None:
            written[symbols_name] = run.symbol_listing()
        return Outcome(bytes(console), 0, written)
    except Fatal as fatal:
        console += fatal.args[0]
        return Outcome(bytes(console), 1, written)


def check_outputs(control: bytes, config_name: bytes, symbols_name, names: list,
                  files: dict) -> None:
    """The checks made before any file is created, for names in one folder."""
    inputs: dict = {}
    for name in (control, config_name, *names):
        inputs.setdefault(plain_name(name), name)
    outputs = [(output_name(n), b"the copy of " + n) for n in names]
    listings = listing_names(control)
    outputs += [(listings[0], b"the table of contents"), (listings[1], b"the list of figures"),
                (listings[2], b"the list of tables")]
    if symbols_name is not None:
        outputs.append((symbols_name, b"the symbol listing"))
    seen: dict = {}
    for out, what in outputs:
        key = plain_name(out)
        if key in inputs:
            raise Fatal(b"\nOutput file " + out + b" would overwrite input file " + inputs[key] +
                        b"\n")
        if key in seen:
            raise Fatal(b"\nOutput file " + out + b" would be written twice, as " + seen[key] +
                        b" and as " + what + b"\n")
        seen[key] = what
    for name in names:
        if read_file(files, name) is None:
            raise Fatal(b"\nUnable to open input file " + name + b"\n")
    # An output that cannot be created is found before anything is written too.
    if symbols_name is not None:
        folder = plain_name(symbols_name).rpartition(b"/")[0]
        known = [plain_name(key.encode("latin-1")).rpartition(b"/")[0] for key in files]
        if symbols_name == b"" or (folder and folder not in known):
            raise Fatal(b"\nUnable to open output symbol file " + symbols_name + b"\n")
