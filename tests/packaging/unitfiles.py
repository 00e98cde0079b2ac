"""Reading systemd unit files as their service manager would, as far as zub's units need:
a section's settings, an environment file, and ExecStart= with its specifiers and variables."""
import re
import shlex


def unit_settings(path):
    """The [Service] section's settings, each key with its values in order."""
    settings = {}
    section = None
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line or line[0] in "#;":
                continue
            if line.startswith("["):
                section = line
                continue
            if section == "[Service]":
                key, _, value = line.partition("=")
                settings.setdefault(key, []).append(value)
    return settings


def environment_file(path):
    values = {}
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                key, _, value = line.partition("=")
                values[key] = value
    return values


def expand_command(command, env, specifiers):
    """ExecStart= as systemd reads it: specifiers (%h) first, then $NAME as words split at
    blanks and ${NAME} as one word; an unset or empty variable gives no word."""
    for spec, value in specifiers.items():
        command = command.replace(spec, value)
    words = []
    for word in shlex.split(command):
        whole = re.fullmatch(r"\$([A-Za-z_][A-Za-z0-9_]*)", word)
        if whole:
            words.extend(env.get(whole.group(1), "").split())
            continue
        words.append(re.sub(r"\$\{([A-Za-z_][A-Za-z0-9_]*)\}", lambda m: env.get(m.group(1), ""), word))
    return words
