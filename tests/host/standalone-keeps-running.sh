#!/bin/sh
# Starts the Standalone application and passes when it is still running after a few seconds
# (timeout's status 124), which it cannot be after a crash or an early exit.
timeout 5 "$1" > /dev/null 2>&1
test $? -eq 124
