#!/usr/bin/env python3
"""tamrack-scan's options as its manual page and the shells' completions know them, against its
--help; and what the bash and fish completions offer at each place of a command line.

Usage: scan_completion_test.py TAMRACK-SCAN SOURCE-DIR
"""
import os
import re
import subprocess
import sys
import tempfile

program, source = sys.argv[1], os.path.abspath(sys.argv[2])
completions = os.path.join(source, "packaging", "completions")
failures = []

OPTION = re.compile(r"(?<![\w-])--?[A-Za-z0-9][\w-]*")


def read(*parts):
    with open(os.path.join(source, *parts), encoding="utf-8") as f:
        return f.read()


def help_options():
    text = subprocess.run([program, "--help"], capture_output=True, text=True, check=True).stdout
    # The option lines: two spaces, the options, then two or more spaces and what they do.
    found = set()
    for line in text.splitlines():
        match = re.match(r"  (-\S.*?)(?:\s{2,}|$)", line)
        if match:
            found.update(OPTION.findall(match.group(1)))
    return found


def manual_options():
    text = read("cli", "tamrack-scan.md")
    options = text[text.index("## Options"):text.index("## Exit status")]
    found = set()
    for line in options.splitlines():
        if line.startswith("`"):
            found.update(OPTION.findall(" ".join(re.findall(r"`([^`]*)`", line))))
    return found


def bash_options():
    words = re.search(r'compgen -W "(--high[^"]*)"', read("packaging", "completions",
                                                           "tamrack-scan.bash"))
    return set(OPTION.findall(words.group(1)))


def zsh_options():
    found = set()
    for line in read("packaging", "completions", "_tamrack-scan").splitlines():
        if re.match(r"\s+['\"]", line):
            found.update(OPTION.findall(line))
    return found


def fish_options():
    text = read("packaging", "completions", "tamrack-scan.fish")
    return {"-" + s for s in re.findall(r" -s (\S)", text)} | {
        "--" + l for l in re.findall(r" -l (\S+)", text)}


# The manual and the completions name every option of --help and no other, but for
# --colour (the other spelling of --color) and the manual's --chunk-size (for the tests alone).
expected = help_options()
if len(expected) < 20:
    failures.append(f"help: only {sorted(expected)} found in --help")
for name, found, allowed in [
    ("manual", manual_options(), {"--colour", "--chunk-size"}),
    ("bash", bash_options(), {"--colour"}),
    ("zsh", zsh_options(), {"--colour"}),
    ("fish", fish_options(), {"--colour"}),
]:
    missing = expected - found
    extra = found - expected - allowed
    if missing or extra:
        failures.append(f"{name}: missing {sorted(missing)}, not in --help {sorted(extra)}")

work = tempfile.mkdtemp()
for name in ("dump-a.bin", "dump-b.bin"):
    open(os.path.join(work, name), "w").close()
FILES = ["dump-a.bin", "dump-b.bin"]


def bash_complete(words):
    script = ('source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _tamrack_scan; '
              'printf "%s\\n" "${COMPREPLY[@]}"')
    result = subprocess.run(["bash", "-c", script, "bash",
                             os.path.join(completions, "tamrack-scan.bash"), *words],
                            capture_output=True, text=True, cwd=work)
    if result.returncode != 0 or result.stderr:
        return result.stderr.strip()
    return sorted(line for line in result.stdout.splitlines() if line)


def fish_complete(line):
    result = subprocess.run(["fish", "--no-config", "-c",
                             f'source {os.path.join(completions, "tamrack-scan.fish")}; '
                             f'complete -C "{line}"'],
                            capture_output=True, text=True, cwd=work)
    if result.returncode != 0 or result.stderr:
        return result.stderr.strip()
    return sorted(l.split("\t")[0] for l in result.stdout.splitlines())


# bash splits "--color=WHEN" at "=", as COMP_WORDBREAKS says.
for name, words, want in [
    ("bash: options by prefix", ["--co"], ["--color=", "--colour=", "--context", "--count"]),
    ("bash: --color's values", ["--color", "="], ["always", "auto", "never"]),
    ("bash: --colour's values by prefix", ["--colour", "=", "ne"], ["never"]),
    ("bash: files after DIGITS", ["12", "du"], FILES),
    ("bash: files after options with numbers", ["-j", "4", "--jobs=", "2", "-C", "8", "12", ""],
     FILES),
    ("bash: nothing for DIGITS", ["-j", "4", ""], []),
    ("bash: nothing for a context's number", ["-C", ""], []),
    ("bash: nothing for the number of a bundle", ["-rlC", ""], []),
    ("bash: nothing for DIGITS after a bundle's number", ["-rC", "8", ""], []),
    ("bash: no option for DIGITS after --", ["--", "-"], []),
    ("bash: files after DIGITS after --", ["--", "-12", "du"], FILES),
]:
    got = bash_complete(["tamrack-scan", *words])
    if got != want:
        failures.append(f"{name}: {words} gave {got}, not {want}")

for name, line, want in [
    ("fish: --color's values", "tamrack-scan --color=", ["--color=always", "--color=auto",
                                                         "--color=never"]),
    ("fish: options by prefix", "tamrack-scan --no-", ["--no-progress"]),
    ("fish: files after DIGITS", "tamrack-scan 12 du", FILES),
]:
    got = fish_complete(line)
    if got != want:
        failures.append(f"{name}: '{line}' gave {got}, not {want}")

zsh = subprocess.run(["zsh", "-n", os.path.join(completions, "_tamrack-scan")],
                     capture_output=True, text=True)
if zsh.returncode != 0:
    failures.append(f"zsh: {zsh.stderr.strip()}")

for failure in failures:
    print("FAIL", failure)
if failures:
    sys.exit(1)
print("tamrack-scan's manual and completions agree with --help; completions offer what fits")
