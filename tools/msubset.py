#!/usr/bin/env python3
"""Checks that m-files keep to the subset of the language that MATLAB and
Octave share: it reports Octave-only constructs found outside strings and
comments.

    tools/msubset.py FILE...      exit status 1 if any file has a finding

A quote is a transpose after a name, a number, ')', ']', '}', '.' or another
transpose, and starts a char array anywhere else.
"""
import re
import sys

# (pattern over code with strings and comments blanked, what it is)
RULES = [
    (re.compile(r'"'), 'double-quoted string (use single quotes)'),
    (re.compile(r'#'), "'#' comment (use '%')"),
    (re.compile(r'!'), "'!' or '!=' (use '~' and '~=')"),
    (re.compile(r'\+\+|--(?!-)'), "'++' or '--'"),
    (re.compile(r'[-+*/^|&]='), 'compound assignment such as += or -='),
    (re.compile(r'(?<![\w.])printf\b'), "printf (use fprintf)"),
    (re.compile(r'(?<![\w.])(rows|columns)\s*\('), "rows or columns (use size (x, 1))"),
    (re.compile(r'\bunwind_protect\w*|\bend_unwind_protect\b'),
     'unwind_protect (use onCleanup or try/catch)'),
    (re.compile(r'\b(endif|endfor|endwhile|endfunction|endswitch|end_try_catch|endparfor)\b'),
     "block-specific end keyword (use 'end')"),
    (re.compile(r'\b(do|until)\b'), 'do ... until loop'),
]

TRANSPOSE_AFTER = re.compile(r"[\w.)\]}']$")


def blank(line, in_block):
    """The code of one line with strings and comments replaced by spaces, and
    whether a block comment is still open after it."""
    stripped = line.strip()
    if in_block:
        return '', stripped != '%}'
    if stripped == '%{':
        return '', True
    out = []
    i = 0
    while i < len(line):
        c = line[i]
        if c == '%':
            break
        if c == '.' and line.startswith('...', i):
            break  # the rest of a continued line is a comment
        if c == "'":
            before = ''.join(out).rstrip(' \t') if out and out[-1] in ' \t' else ''.join(out)
            if out and out[-1] not in ' \t' and TRANSPOSE_AFTER.search(before):
                out.append(c)
                i += 1
                continue
            # A char array: skip to its closing quote ('' is a quote inside).
            j = i + 1
            while j < len(line):
                if line[j] == "'":
                    if line.startswith("''", j):
                        j += 2
                        continue
                    break
                j += 1
            out.append(' ' * (j + 1 - i))
            i = j + 1
            continue
        out.append(c)
        i += 1
    return ''.join(out), False


def findings(lines):
    """(line number, construct) for each Octave-only construct."""
    found = []
    in_block = False
    for number, line in enumerate(lines, 1):
        code, in_block = blank(line.rstrip('\n'), in_block)
        for pattern, what in RULES:
            if pattern.search(code):
                found.append((number, what))
    return found


def main(paths):
    bad = 0
    for path in paths:
        with open(path, encoding='utf-8') as f:
            for number, what in findings(f.readlines()):
                print(f'{path}:{number}: {what}')
                bad += 1
    if bad:
        print(f'{bad} Octave-only construct(s) found')
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
