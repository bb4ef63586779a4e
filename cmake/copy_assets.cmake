# Copies the shipped assets (pictures, sounds, animations, fonts), leaving out the
# scripts that make them.
file(COPY ${SOURCE}/ DESTINATION ${DESTINATION}
  PATTERN "tools" EXCLUDE
  PATTERN "*.sh" EXCLUDE
  PATTERN "README.md" EXCLUDE)
