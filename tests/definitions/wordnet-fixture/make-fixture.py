#!/usr/bin/python3
"""Writes the small WordNet-format database the mkdefs test reads, into the
folder this script lies in. The data files must give each synset at the byte
offset it names, which is why they are generated, not written by hand."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
LICENCE = ["This is a small test database in the format of WordNet 3.0.",
           "",
           "Fixture Copyright 2026 by the tests.  All rights reserved."]
HEADER = "".join("  %d %s  \n" % (i + 1, line) for i, line in enumerate(LICENCE))

# part: (index letter, synsets as (words, gloss), lemma -> synset numbers in sense order)
PARTS = {
    "noun": ("n", [
        (["cat", "true_cat"], 'feline mammal usually having thick soft fur and no ability to roar: "domestic cats"; "wildcats"'),
        (["Caterpillar", "Cat"], "a large tracked vehicle that is propelled by two endless metal belts"),
        (["mouse"], "any of numerous small rodents typically resembling diminutive rats"),
        (["glass"], "a brittle transparent solid with irregular atomic structure"),
        (["spectacles", "specs", "eyeglasses", "glasses"], "optical instrument consisting of a frame that holds a pair of lenses"),
        (["China", "Cathay"], "a communist nation that covers a vast territory in eastern Asia"),
        (["china"], "high quality porcelain originally made only in China"),
        (["box"], 'a (usually rectangular) container; may have a lid; "he rummaged through a box of spare parts"'),
        (["spoonful", "spoon"], 'as much as a spoon will hold; "he added two spoonfuls of sugar"'),
        (["run", "tally"], "a score in baseball made by a runner touching all four bases safely"),
        (["Mars", "Red_Planet"], "a small reddish planet that is the 4th from the sun"),
        (["Washington", "Evergreen_State", "WA"], "a state in northwestern United States on the Pacific"),
        (["Saturday", "Sabbatum", "Sat"], "the seventh and last day of the week"),
        (["Viking"], "any of the Scandinavian people who raided the coasts of Europe from the 8th to the 11th centuries"),
        (["information_technology", "IT"], "the branch of engineering that deals with the use of computers"),
        (["HAZMAT"], "an abbreviation for `hazardous material' used on warning signs"),
    ], {"cat": [0, 1], "true_cat": [0], "caterpillar": [1], "mouse": [2], "glass": [3], "spectacles": [4],
        "specs": [4], "eyeglasses": [4], "glasses": [4], "china": [5, 6], "cathay": [5], "box": [7],
        "spoonful": [8], "spoon": [8], "run": [9], "tally": [9], "mars": [10], "red_planet": [10],
        "washington": [11], "evergreen_state": [11], "wa": [11], "saturday": [12], "sabbatum": [12], "sat": [12],
        "viking": [13], "information_technology": [14], "it": [14], "hazmat": [15]}),
    "verb": ("v", [
        (["run"], 'move fast by using one\'s feet, with one foot off the ground at any given time; "Don\'t run--you\'ll be late"; "He ran to the store"'),
        (["cat", "vomit"], "eject the contents of the stomach through the mouth"),
        (["hope"], 'expect and wish; "I trust you will behave better from now on"'),
        (["glass", "glaze"], "enclose with glass"),
        (["be"], 'have the quality of being; "John is rich"'),
        (["sit", "sit_down"], "be seated"),
    ], {"run": [0], "cat": [1], "vomit": [1], "hope": [2], "glass": [3], "glaze": [3], "be": [4], "sit": [5],
        "sit_down": [5]}),
    "adj": ("a", [
        (["tall"], 'great in vertical dimension; high in stature; "tall people"; "tall buildings"'),
        (["big(a)", "large"], 'above average in size or number or quantity or magnitude or extent; "a large city"'),
    ], {"tall": [0], "big": [1], "large": [1]}),
    "adv": ("r", [
        (["well", "good"], "(often used as a combining form) in a good or proper or satisfactory manner"),
    ], {"well": [0], "good": [0]}),
}
EXCEPTIONS = {"noun": ["mice mouse"], "verb": ["ran run", "sat sit", "was be"], "adj": ["bigger big"],
              "adv": ["better well"]}

for part, (letter, synsets, index) in PARTS.items():
    data = HEADER
    offsets = []
    for i, (words, gloss) in enumerate(synsets):
        offset = len(data.encode())
        offsets.append(offset)
        kind = "s" if letter == "a" and i == 1 else letter  # a satellite adjective
        frames = " 01 + 02 00" if letter == "v" else ""
        data += "%08d %02d %s %02x %s 000%s | %s  \n" % (
            offset, 5, kind, len(words), " ".join("%s 0" % w for w in words), frames, gloss)
    with open(os.path.join(HERE, "data." + part), "w") as f:
        f.write(data)
    lines = HEADER
    for lemma in sorted(index):
        found = [offsets[i] for i in index[lemma]]
        lines += "%s %s %d 1 @ %d 0 %s  \n" % (lemma, letter, len(found), len(found),
                                               " ".join("%08d" % o for o in found))
    with open(os.path.join(HERE, "index." + part), "w") as f:
        f.write(lines)
    with open(os.path.join(HERE, part + ".exc"), "w") as f:
        f.write("".join(line + "\n" for line in EXCEPTIONS[part]))
