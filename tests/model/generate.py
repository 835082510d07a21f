"""Random books and random settings for the differential check.

A book is a control file, its documents (each a list of pieces, so that a failing
book can be shrunk piece by piece) and a settings file in TOML that the real
kelvidor-cfg compiles. Everything is drawn from one random.Random, so a seed gives
the same book every time.
"""

from __future__ import annotations

import random
import struct
import unicodedata
from dataclasses import dataclass, field

STYLES = ["decimal", "upper_roman", "lower_roman", "upper_alpha", "lower_alpha"]


def toml_string(text: bytes) -> str:
    out = '"'
    for byte in text:
        if 0x20 <= byte < 0x7F and byte not in (0x22, 0x5C):
            out += chr(byte)
        else:
            out += "\\u%04X" % byte
    return out + '"'


@dataclass
class Settings:
    lead_in: bytes
    toml: str
    # (offset, bytes) written over the compiled file: values that the settings file
    # cannot express, such as a switch stored as 2, and junk in the bytes never read.
    patches: list = field(default_factory=list)


@dataclass
class Book:
    settings: Settings
    control: list          # control file pieces (bytes)
    documents: dict        # file name (str) -> list of pieces (bytes)
    args: list             # the whole command line after the program's name (bytes)
    control_name: str = "BOOK.CTL"
    config_name: str = "VRX.CFG"

    def control_bytes(self) -> bytes:
        return b"".join(self.control)

    def document_bytes(self, name: str) -> bytes:
        data = b"".join(self.documents[name])
        if any(arg.upper() == b"UTF-8/E" for arg in self.args):
            data = known_characters(data)
        return data


def known_characters(data: bytes) -> bytes:
    """The bytes with the first byte of every UTF-8 character that Python's Unicode data
    does not know replaced by "x": the program's data may be of a later version, which
    knows it, and the listings would count its columns otherwise than the model."""
    out = bytearray(data)
    for at, lead in enumerate(data):
        length = 2 if 0xC2 <= lead <= 0xDF else 3 if 0xE0 <= lead <= 0xEF else \
            4 if 0xF0 <= lead <= 0xF4 else 0
        if not length:
            continue
        try:
            character = data[at:at + length].decode("utf-8")
        except UnicodeDecodeError:
            continue
        if unicodedata.category(character) == "Cn":
            out[at] = ord("x")
    return bytes(out)


LEAD_INS = [
    (b".", b".", b""), (b".", b".", b""), (b".", b".", b""), (b".", b"", b""),
    (b"%", b"", b""), (b"@", b"@", b""), (b"<", b"<", b"!"), (b"\x0c", b"", b""),
    (b"#", b"", b""), (b"^", b"^", b""), (b".", b" ", b""), (b"P", b"", b""),
    (b"\n", b"", b""), (b"\xae", b"", b""), (b"?", b"?", b"?"), (b"a", b"b", b"c"),
    (b" ", b"", b""), (b"\r", b"\n", b""), (b".", b"\x0c", b""), (b"-", b"-", b"\r"),
    (b".", b"\xae", b""), (b"_", b"", b""), (b"1", b"", b""), (b"\x8c", b"", b""),
    (b".", b".", b"\x0c"), (b"\x0c", b"\x0c", b""), (b"\x7f", b"", b""),
]

CODES = b"ABUIbuxZ"


def random_sequence(rng: random.Random, limit: int) -> bytes:
    choice = rng.random()
    if choice < 0.15:
        return b""
    if choice < 0.4:
        return b"\x1b[" + str(rng.randint(0, 99)).encode() + b"m"
    return bytes(rng.choice(b"<>/biu[]{}*=-~%s\x01\x7f\xe9") for _ in range(rng.randint(1, limit)))


def random_code_set(rng: random.Random, codes: list) -> bytes:
    if not codes or rng.random() < 0.45:
        return b""
    return bytes(rng.choice(codes) for _ in range(rng.randint(1, 6)))


def random_text(rng: random.Random, low: int, high: int, alphabet: bytes = b"") -> bytes:
    alphabet = alphabet or b"abcdefghij XYZ-:.#%0123456789\xe9\xa0"
    return bytes(rng.choice(alphabet) for _ in range(rng.randint(low, high)))


# Document text: a NUL byte in a caption ends the text that the listings show.
DOCUMENT_TEXT = b"abcdefghij XYZ-:.#%0123456789\xe9\xa0\x00"


def random_settings(rng: random.Random) -> Settings:
    lead_in = rng.choice(LEAD_INS)
    lines = ["[markers]"]
    lines += ["lead_in_1 = " + toml_string(lead_in[0]),
              "lead_in_2 = " + toml_string(lead_in[1]),
              "lead_in_3 = " + toml_string(lead_in[2])]
    table = []
    for code in rng.sample(list(CODES), rng.randint(0, 5)):
        table.append(code)
    lines.append("[attributes]")
    lines.append("attribute_table = [" + ", ".join(
        "{ code = %s, on_sequence = %s, off_sequence = %s }" % (
            toml_string(bytes([c])), toml_string(random_sequence(rng, 10)),
            toml_string(random_sequence(rng, 11))) for c in table) + "]")
    for key in ("toc_entry_attributes", "heading_attributes"):
        lines.append(key + " = [" + ", ".join(
            toml_string(random_code_set(rng, table)) for _ in range(9)) + "]")
    for key in ("toc_page_heading_attributes", "figure_list_page_heading_attributes",
                "table_list_page_heading_attributes", "figure_caption_attributes",
                "table_caption_attributes"):
        lines.append(key + " = " + toml_string(random_code_set(rng, table)))
    lines.append("[levels]")
    levels = []
    for _ in range(9):
        separator = rng.choice([b".", b".", b".", b")", b"", b"-", b"\xb7"])
        if rng.random() < 0.08:
            style = str(rng.choice([5, 7, -1, 127, -128]))
        else:
            style = '"%s"' % rng.choice(STYLES)
        levels.append("{ separator = %s, style = %s }" % (toml_string(separator), style))
    lines.append("level_styles = [" + ", ".join(levels) + "]")
    lines.append("[toc]")
    lines.append("toc_depth = %d" % rng.choice([3, 3, 9, 1, 2, 0, -1, 5]))
    lines.append("toc_indent = %s" % rng.choice(["true", "false"]))
    lines.append("toc_full_number = %s" % rng.choice(["true", "true", "false"]))
    lines.append("toc_text_column = %d" % rng.choice([8, 10, 0, 1, -3, 20, 40, 55, 56, 57, 70]))
    for what in ("figure", "table"):
        lines.append("[%ss]" % what)
        lines.append("%ss_by_chapter = %s" % (what, rng.choice(["true", "false"])))
        lines.append("%s_number_suffix = %s" % (what, toml_string(rng.choice([b":", b"", b".", b"x"]))))
        label = rng.choice([what.capitalize().encode(), b"", b"Fig. ", random_text(rng, 0, 25)])
        lines.append("%s_label = %s" % (what, toml_string(label)))
    lines.append("[pages]")
    lines.append("chapter_page_numbering = %s" % rng.choice(["true", "false"]))
    for key in ("toc_lines_per_page", "figure_list_lines_per_page", "table_list_lines_per_page"):
        lines.append("%s = %d" % (key, rng.choice([60, 60, 3, 4, 5, 0, -1, 2, 100, 101])))
    lines.append("[listings]")
    for key, default in (("toc_page_heading", b"Contents"), ("figure_list_page_heading", b"Figures"),
                         ("table_list_page_heading", b"Tables")):
        heading = default if rng.random() < 0.7 else random_text(rng, 0, 80)
        lines.append("%s = %s" % (key, toml_string(heading)))
    lines.append("line_end = %s" % toml_string(rng.choice([b"\r\n", b"\n", b"", b"\r", b"|\n"])))
    patches = []
    if rng.random() < 0.3:
        # Bytes that are never read.
        for offset, size in ((0, 2), (700, 48), (786, 20), (1109, 1), (1132, 4)):
            patches.append((offset, bytes(rng.randrange(256) for _ in range(size))))
    if rng.random() < 0.3:
        # Switches stored as other values than 0 and 1.
        for offset in (768, 770, 772, 774, 776):
            if rng.random() < 0.5:
                patches.append((offset, struct.pack("<h", rng.choice([2, -1, 256]))))
    if rng.random() < 0.1:
        patches += raw_patches(rng)
    lead = lead_in[0] + (lead_in[1] + (lead_in[2] if lead_in[1] else b"") if lead_in[1] else b"")
    return Settings(lead, "\n".join(lines) + "\n", patches)


def raw_patches(rng: random.Random) -> list:
    """Files that kelvidor-cfg never writes, but kelvidor must still read exactly."""
    patches = []
    r = rng.random()
    if r < 0.4:
        # An attribute table with repeated codes, codes that are no letters, an entry
        # after a code 0, and sequences that fill their fields with no 0 byte.
        table = bytearray()
        for _ in range(15):
            code = rng.choice(b"AABb1#\x00\xc1")
            table += bytes([code]) + bytes(rng.choice(b"<>[]x") for _ in range(10))
            table += bytes(rng.choice(b"<>{}y") for _ in range(11))
        patches.append((2, bytes(table)))
        for offset in [332 + 16 * i for i in range(9)] + [476 + 16 * i for i in range(9)] + [
                620, 636, 652, 668, 684]:
            codes = bytes(rng.choice(b"AABbb") for _ in range(rng.randint(0, 6)))
            if rng.random() < 0.02:
                codes = bytes([rng.choice(b"1#\xc1C")])
            patches.append((offset + 10, codes.ljust(6, b"\x00")))
    elif r < 0.6:
        # Texts that fill their whole field.
        for offset, size in ((808, 81), (889, 81), (970, 81), (1051, 26), (1077, 26), (1103, 3)):
            if rng.random() < 0.5:
                patches.append((offset, bytes(rng.choice(b"abc.- ") for _ in range(size))))
    elif r < 0.75:
        # A third lead-in character after an empty second one is never read.
        patches.append((1107, b"\x00" + bytes([rng.choice(b".#x")])))
    elif r < 0.85:
        # No lead-in character at all: the byte 0 starts a marker.
        patches.append((1106, b"\x00"))
    elif r < 0.93:
        patches.append((1110 + rng.randrange(22), bytes([rng.randrange(256)])))
    else:
        patches.append((1136 - rng.randint(1, 40), b"TRUNCATE"))
    return patches


NAMES = [b"intro", b"Intro", b"sec1", b"Fig-A", b"tab_2", b"a", b"chapter_one_a",
         b"chapter_one_b", b"x9", b"LONGNAMEXYZ1", b"9", b"-", b"_x", b"later", b"exactlyten-x",
         b"p\xe1ge"]


def heading_level(rng: random.Random) -> bytes:
    r = rng.random()
    if r < 0.3:
        return b"1"
    if r < 0.6:
        return b"2"
    if r < 0.8:
        return b"3"
    if r < 0.95:
        return bytes([rng.choice(b"456789")])
    return bytes([rng.choice(b"0x \n\xb2")])


def line_end(rng: random.Random) -> bytes:
    return rng.choice([b"\n", b"\n", b"\n", b"\r\n", b"\r\n", b"\r", b"\x0c", b"\x8d\x8a"])


def marker(rng: random.Random, lead: bytes, names: list) -> bytes:
    prefix = lead + rng.choice([b"", b"", b"", b"", b" ", b"  ", b"\xa0", b" \xa0"])
    kind = rng.random()
    name = rng.choice(names) if rng.random() < 0.5 else b""
    if kind < 0.35:
        # The text may end in a lead-in character, as a sentence ends in a full stop.
        return (prefix + rng.choice([b"#", b"#", b"*"]) + heading_level(rng) + name +
                rng.choice([b" ", b" ", b"", b","]) + random_text(rng, 0, 30, DOCUMENT_TEXT) +
                rng.choice([b"", b"", b"", lead[:1], lead[:1] + b" and"]))
    if kind < 0.55:
        return (prefix + bytes([rng.choice(b"FfTt")]) + name + rng.choice([b" ", b""]) +
                random_text(rng, 0, rng.choice([10, 90]), DOCUMENT_TEXT))
    if kind < 0.8:
        return prefix + bytes([rng.choice(b"??Pp")]) + rng.choice(names + [b""]) + rng.choice(
            [b" ", b",", b".", b"\n", b"", b"\x0c", b"\xa0"])
    if kind < 0.88:
        return prefix + b"@"
    # Markers that fail: a part of the lead-in, or a command that is none.
    return rng.choice([lead[:rng.randint(0, len(lead))], prefix + bytes([rng.randrange(256)]),
                       lead + lead, prefix + b"#", prefix + b"\r\n"])


def random_document(rng: random.Random, lead: bytes, names: list) -> list:
    pieces = []
    # Now and then a long document, so that markers fall across the blocks in which
    # documents are read, searched and written.
    count = rng.randint(0, 40) if rng.random() < 0.93 else rng.randint(500, 6000)
    for _ in range(count):
        r = rng.random()
        if r < 0.3:
            pieces.append(marker(rng, lead, names))
        elif r < 0.55:
            pieces.append(random_text(rng, 1, 20, DOCUMENT_TEXT))
        elif r < 0.8:
            pieces.append(line_end(rng))
        elif r < 0.86:
            # Once in a while enough form feeds to take the page number past 32767.
            pieces.append(b"\x0c" * (rng.randint(1, 3) if rng.random() < 0.995 else
                                     rng.randint(32760, 32770)))
        elif r < 0.92:
            pieces.append(bytes(rng.randrange(256) for _ in range(rng.randint(1, 6))))
        elif r < 0.95:
            pieces.append("Космонавт Ю.А.Гагарин".encode())
        elif r < 0.97:
            # Enough headings of one level to pass 99 in a roman or alphabetic style.
            level = bytes([rng.choice(b"12")])
            pieces.append((lead + b"#" + level + b" h\n") * rng.randint(95, 105))
        else:
            pieces.append(lead[:rng.randint(1, len(lead))])
    return pieces


DOCUMENT_NAMES = ["D1.DOC", "d2", "D3.TXT", "Chap4.doc", "d5.x.y", "six", "seven ",
                  "my doc.txt", "nine.a b", "ten\tx", "L" * 150 + ".DOC", "\xe9t\xe9",
                  "p%s%n.doc", "sub.d/ch.1", "sub.d/two words.x", "a.b/c"]


def random_book(rng: random.Random) -> Book:
    settings = random_settings(rng)
    names = rng.sample(NAMES, rng.randint(1, 8))
    documents = {}
    control = []
    count = rng.randint(0, 5) if rng.random() < 0.9 else rng.randint(0, len(DOCUMENT_NAMES))
    for name in rng.sample(DOCUMENT_NAMES, count):
        documents[name] = random_document(rng, settings.lead_in, names)
        control.append(rng.choice([b"", b"", b"  ", b"\t", b"\x0b\x0c"]) + name.encode("latin-1"))
        control.append(rng.choice([b"\n", b"\n", b"\r\n"] + [b"\x00 junk\n"] * (rng.random() < 0.03)))
        if rng.random() < 0.2:
            control.append(rng.choice([b"\n", b"\r\n"]))
    r = rng.random()
    if control and r < 0.2:
        control.pop()  # the last line without its line feed
    elif r < 0.25:
        control.append(b"\x1aNOT.DOC\n")
    elif r < 0.27:
        control.append(b"   \n")
    elif r < 0.29:
        control.append(b"MISSING.DOC\n")
    elif r < 0.30 and documents:
        # A document named twice, the second time perhaps through "./" or "//".
        control.append(rng.choice([b"", b"./", b".//"]) +
                       rng.choice(list(documents)).encode("latin-1") + b"\n")
    elif r < 0.31:
        # Lines that name no document, and a name with a carriage return inside.
        line = rng.choice([b" \r\n", b"\rX\n", b"X\rY\n", b"\x0b\n", b"\x00junk\n", b" \x00\n",
                           b"  \x00\n", b"\r\x00\n", b"\x00"])
        if line == b"X\rY\n":
            documents["X\rY"] = [b"..#1 x\n"]
        control.append(line)
    elif r < 0.33:
        # A document whose copy or name is another file of the run.
        name = rng.choice(["BOOK.TOC", "x.APN", "SYMS.LST", "VRX.CFG", "BOOK.CTL"])
        if name not in ("VRX.CFG", "BOOK.CTL"):
            documents[name] = [b"text\n"]
        control.append(name.encode() + b"\n")
    control_name = rng.choice(["BOOK.CTL", "BOOK.CTL", "book.ctl", "BOOK", "a.b.c", "x.TOC",
                               "%s%n"])
    config_name = rng.choice(["VRX.CFG", "VRX.CFG", "VRX.CFG", "my.cfg"])
    args = [control_name.encode("latin-1")]
    if config_name != "VRX.CFG":
        args.append(config_name.encode() + rng.choice([b"/C", b"/c"]))
    if rng.random() < 0.4:
        args.append(rng.choice([b"SYMS.LST/O", b"syms.lst/o", b"syms.lst/o", b"syms.lst/o",
                                b"D1.APN/O", b"BOOK.FIG/o", b"D1.DOC/O", b"/O", b"./D1.APN/O",
                                b".//sub.d/ch.APN/O", b"sub.d/LIST/O"]))
    rules = []
    if rng.random() < 0.25:
        rules.append(rng.choice([b"UTF-8/E", b"utf-8/e"]))
    if rng.random() < 0.35:
        rules.append(rng.choice([b"TEXT/E", b"text/e", b"Text/E"]))
    rng.shuffle(rules)
    args += rules
    if rng.random() < 0.05:
        args.append(b"anything/s")
    if rng.random() < 0.1:
        args.append(rng.choice([b"2/J", b"3/j", b"16/J"]))
    return Book(settings, control, documents, args, control_name, config_name)
