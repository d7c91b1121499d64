# What every module's binding.gyp builds with, included as
# 'includes': ['frame/defaults.gypi']: the module's frame folder is a link to
# this one in the repository and a copy of it in a package. gyp merges this
# file after Node's own common.gypi and the module's file: a module's own
# target_defaults entries come first in each list.
{
  # The test builds (scripted platforms, fixture providers) are made only when
  # the build asks for them (wv-build-addon --test-builds, as the repository's
  # prepare does): an install, or node-gyp run on its own (@electron/rebuild),
  # builds the module alone.
  'variables': {'wv_test_builds%': 0},
  'target_defaults': {
    # NODE_MODULE casts the one-argument register function to the host's
    # three-argument type; the host's extra arguments are ignored by design.
    'cflags_cc': ['-std=c++20', '-Wall', '-Wextra', '-Wno-cast-function-type'],
    # Node's common.gypi adds its own -std (gnu++17 up to Node 22); only ours
    # is kept.
    'cflags_cc/': [['exclude', '^-std='], ['include', '^-std=c\\+\\+20$']],
    # The commands run in the module's folder, whatever file names them. '+'
    # puts these folders ahead of those of Node's common.gypi, merged before
    # this file, as a module's own come ahead of them.
    'include_dirs+': [
      "<!(node -e \"require('nan')\")",
      "<!(node -p \"require('./frame').include\")",
    ],
    'xcode_settings': {
      'MACOSX_DEPLOYMENT_TARGET': '10.10',
      'WARNING_CFLAGS': ['-Wall', '-Wextra', '-Wno-cast-function-type'],
    },
    # Node's common.gypi sets its own macOS standard in a condition, which a
    # plain xcode setting here would lose to; target conditions apply last.
    'target_conditions': [
      ['OS=="mac"', {'xcode_settings': {'CLANG_CXX_LANGUAGE_STANDARD': 'c++20'}}],
    ],
  },
}
