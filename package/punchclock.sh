#!/bin/sh
# Starts the punch clock in its working directory, where it reads link.txt and ftp.txt, finds
# the database folder and writes its exports into temp/: $PUNCHCLOCK_HOME when that is set,
# otherwise punchclock in the user's data folder (~/.local/share/punchclock). The folder and
# its temp/ are made on the first start.
#
# A working directory with neither link.txt nor database/basedb.mdb has no database yet: the
# first-start window offers to make one, to import the Windows program's Access file or to
# connect to a SQL Server. The punch clock starts once it has made one (status 0); when the
# user leaves it without, the launcher ends with its status.
set -e
home=${PUNCHCLOCK_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/punchclock}
programs=$(dirname "$(readlink -f "$0")")/../libexec/punchclock
mkdir -p "$home/temp"
cd "$home"
if [ ! -e link.txt ] && [ ! -e database/basedb.mdb ]; then
  "$programs/punchclock-first-start" || exit
fi
exec "$programs/punchclock" "$@"
