#!/usr/bin/env python3
"""The m-file subset scanner against a table of lines it must pass and
lines it must reject."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import msubset  # noqa: E402

GOOD = [
    "x = a';",
    "y = x'' + b';",
    "z = (a + b)';",
    "w = [1 2 3]';",
    "c{1}';",
    "s = x.';",
    "s = 'it''s here';",
    "fprintf ('%d ! %s\\n', 3, 'a # b');",
    "disp ('say \"hi\"');",
    "if (a ~= b) end",
    "m = size (x, 1);",
    "% printf, !, #, ++ and \" in a comment",
    "y = f (x, ... ! # \" also a comment",
    "A = B' * C';",
    "t = {'a', 'b'};",
    "k = 2';",
    "obj.field';",
    "n = numel (rows_of_x);",
    "cleanup = onCleanup (@() disp ('done'));",
    "x = a - -b;",
    "s = sprintf ('%d', k);",
    "q = x(end)';",
]

BAD = [
    'x = "text";',
    "if (! done) end",
    "if (a != b) end",
    "# an Octave comment",
    "x = 1;  # trailing",
    "k++;",
    "k += 1;",
    "k -= 1;",
    "printf ('%d\\n', k);",
    "n = rows (A);",
    "unwind_protect",
    "end_unwind_protect",
    "endif",
    "endfor",
    "endfunction",
    "do",
    "until (k > 3)",
    "s = ['a' \"b\"];",
    # One line for every keyword and operator the rules name, so that none
    # can drop out of them unnoticed.
    "k--;",
    "k *= 2;",
    "k /= 2;",
    "k ^= 2;",
    "k |= b;",
    "k &= b;",
    "m = columns (A);",
    "endwhile",
    "endswitch",
    "end_try_catch",
    "endparfor",
    "unwind_protect_cleanup",
    "y = x' + \"c\";",
]


class Table(unittest.TestCase):
    def test_good_lines_pass(self):
        for line in GOOD:
            with self.subTest(line=line):
                self.assertEqual(msubset.findings([line]), [])

    def test_bad_lines_are_rejected(self):
        for line in BAD:
            with self.subTest(line=line):
                self.assertNotEqual(msubset.findings([line]), [])

    def test_block_comments_are_skipped(self):
        lines = ["%{", 'printf ("x") ! #', "%}", "y = 1;"]
        self.assertEqual(msubset.findings(lines), [])
        self.assertEqual(msubset.findings(lines + ["k += 1;"]), [(5, msubset.RULES[4][1])])


if __name__ == '__main__':
    unittest.main()
