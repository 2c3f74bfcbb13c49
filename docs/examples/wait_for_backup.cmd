@echo off
rem Another process waits for the notification's outcome: CLOSED (exit code 16) once the backup closes it.
nubelo-popup --result nightly-backup --timeout 600
if errorlevel 17 exit /b 1
if not errorlevel 16 exit /b 1
echo The backup has finished.
exit /b 0
