"""The x86-64 layout of the C structures that program_grammar.py writes
into globals: integer scalars, bit-fields at a structure's start, unions
set through one member, nested structures and arrays of integers.

layout() gives a type's size, its alignment and the byte offset of every
integer scalar in it (its "cells"); definitions() and initialiser() give
its C text. The grammar places reads through other types on these offsets,
so they must be the compiler's: test_program_grammar.py checks them
against a compiled program.
"""

SIZES = {"char": 1, "unsigned char": 1, "short": 2, "unsigned short": 2, "int": 4,
         "unsigned": 4, "long": 8, "double": 8}


class Scalar:
    def __init__(self, name, ctype):
        self.name = name
        self.ctype = ctype


class BitField:
    """A bit-field of type int or unsigned; the bit-fields of a structure
    come first and fit in its first four bytes."""

    def __init__(self, name, ctype, width):
        self.name = name
        self.ctype = ctype
        self.width = width


class Union:
    """A union member whose initialiser sets the member through."""

    def __init__(self, name, tag, members, through):
        self.name = name
        self.tag = tag
        # [(name, C type)]
        self.members = members
        self.through = through


class Array:
    def __init__(self, name, ctype, count):
        self.name = name
        self.ctype = ctype
        self.count = count


class Nested:
    """A member that is a structure of its own."""

    def __init__(self, name, struct):
        self.name = name
        self.struct = struct


class Struct:
    def __init__(self, tag, members):
        self.tag = tag
        self.members = members


def _align(offset, alignment):
    return (offset + alignment - 1) // alignment * alignment


def _member_layout(member):
    """(size, alignment, cells relative to the member) of a member that is
    not a bit-field."""
    if isinstance(member, Scalar):
        size = SIZES[member.ctype]
        return size, size, [("." + member.name, 0, member.ctype)]
    if isinstance(member, Array):
        size = SIZES[member.ctype]
        return size * member.count, size, [
            (".%s[%d]" % (member.name, k), k * size, member.ctype) for k in range(member.count)]
    if isinstance(member, Union):
        alignment = max(SIZES[t] for _, t in member.members)
        return _align(max(SIZES[t] for _, t in member.members), alignment), alignment, []
    size, alignment, cells = layout(member.struct)
    return size, alignment, [("." + member.name + path, offset, ctype)
                             for path, offset, ctype in cells]


def layout(struct):
    """(size, alignment, cells) of a structure: cells are (access path
    such as ".d" or ".in.k", byte offset, C type) of its integer scalars,
    bit-fields and union members left out (a read of them is not one
    cell's)."""
    offset, bits, alignment, cells = 0, 0, 1, []
    for member in struct.members:
        if isinstance(member, BitField):
            bits += member.width
            alignment = max(alignment, SIZES[member.ctype])
            continue
        if bits:
            offset, bits = (bits + 7) // 8, 0
        size, member_alignment, member_cells = _member_layout(member)
        offset = _align(offset, member_alignment)
        cells.extend((path, offset + at, ctype) for path, at, ctype in member_cells
                     if ctype != "double")
        offset += size
        alignment = max(alignment, member_alignment)
    if bits:
        offset = (bits + 7) // 8
    return _align(offset, alignment), alignment, cells


def definitions(struct):
    """The C definitions of the structure and of the types it contains,
    those it needs first."""
    result, lines = [], []
    for member in struct.members:
        if isinstance(member, BitField):
            lines.append("%s %s : %d;" % (member.ctype, member.name, member.width))
        elif isinstance(member, Scalar):
            lines.append("%s %s;" % (member.ctype, member.name))
        elif isinstance(member, Array):
            lines.append("%s %s[%d];" % (member.ctype, member.name, member.count))
        elif isinstance(member, Union):
            result.append("union %s { %s };" % (member.tag, " ".join(
                "%s %s;" % (t, n) for n, t in member.members)))
            lines.append("union %s %s;" % (member.tag, member.name))
        else:
            result.extend(definitions(member.struct))
            lines.append("struct %s %s;" % (member.struct.tag, member.name))
    result.append("struct %s { %s };" % (struct.tag, " ".join(lines)))
    return result


def initialiser(struct, value, throughs=None):
    """The braced initialiser of a structure: value(path) gives the value
    of each scalar and bit-field by its access path; throughs, {path of a
    union: member}, overrides the member a union is set through."""
    return _initialiser(struct, value, throughs or {}, "")


def _initialiser(struct, value, throughs, prefix):
    items = []
    for member in struct.members:
        path = prefix + "." + member.name
        if isinstance(member, (Scalar, BitField)):
            items.append(str(value(path)))
        elif isinstance(member, Array):
            items.append("{ %s }" % ", ".join(
                str(value("%s[%d]" % (path, k))) for k in range(member.count)))
        elif isinstance(member, Union):
            through = throughs.get(path, member.through)
            items.append("{ .%s = %d }" % (through, value(path + "." + through)))
        else:
            items.append(_initialiser(member.struct, value, throughs, path))
    return "{ %s }" % ", ".join(items)
