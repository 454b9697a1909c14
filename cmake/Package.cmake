# CPack settings (see tools/commands/package.sh)
