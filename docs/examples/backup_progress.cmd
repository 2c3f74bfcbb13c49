@echo off
rem A backup in four steps, shown as one notification that each step updates in place.
nubelo-popup --detach --tag nightly-backup --header "Nightly backup" --body "Starting" --progress 0
if errorlevel 1 exit /b %errorlevel%
rem ... copy the documents ...
nubelo-popup --update nightly-backup --body "Documents copied" --progress 25
if errorlevel 1 exit /b %errorlevel%
rem ... copy the pictures ...
nubelo-popup --update nightly-backup --body "Pictures copied" --progress 50
if errorlevel 1 exit /b %errorlevel%
rem ... copy the mail ...
nubelo-popup --update nightly-backup --body "Mail copied" --progress 75
if errorlevel 1 exit /b %errorlevel%
rem ... check the copy ...
nubelo-popup --update nightly-backup --body "Copy checked" --progress 100
if errorlevel 1 exit /b %errorlevel%
nubelo-popup --close nightly-backup
