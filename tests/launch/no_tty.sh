#!/bin/sh
# no_tty.sh <command> [<arg>...]
#
# Runs the command in a session of its own, standard input from the null
# device: under a terminal wine gives every process, GUI ones too, the
# terminal's console, and a GUI launcher's test needs a parent without one.
exec setsid -w "$@" </dev/null
