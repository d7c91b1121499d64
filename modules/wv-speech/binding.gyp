{
  # The test builds (scripted providers) are made only when the build asks for
  # them (wv-build-addon --test-builds, as the repository's prepare does): an
  # install builds the module alone.
  'variables': {'wv_test_builds%': 0},
  'target_defaults': {
    # NODE_MODULE casts the one-argument register function to the host's
    # three-argument type; the host's extra arguments are ignored by design.
    'cflags_cc': ['-std=c++20', '-Wall', '-Wextra', '-Wno-cast-function-type'],
    # Node's common.gypi adds its own -std after this list (gnu++17 up to
    # Node 22); only ours is kept.
    'cflags_cc/': [['exclude', '^-std='], ['include', '^-std=c\\+\\+20$']],
    'include_dirs': [
      '.',
      "<!(node -e \"require('nan')\")",
      "<!(node -p \"require('./frame').include\")",
    ],
    'sources': [
      'src/bindings.cc',
      'cpp/logger/logger.cc',
      'cpp/logger/line_queue.cc',
      'lib/cpp/stringutil/stringutil.cc',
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
  'targets': [
    {
      'target_name': 'wv_speech',
      # Neither platform has an engine behind the speech functions yet: both
      # link the backend that does nothing. A real engine replaces it in its
      # platform's entry.
      'conditions': [
        ['OS=="mac"', {'sources': ['src/speech_null.cc']}],
        ['OS=="linux"', {'sources': ['src/speech_null.cc']}],
      ],
    },
  ],
  'conditions': [
    ['wv_test_builds==1', {
      'targets': [
        {
          'target_name': 'wv_speech_scripted',
          'sources': [
            'src/speech_scripted.cc',
            'cpp/logger/logger_scripted.cc',
            'lib/cpp/stringutil/stringutil_scripted.cc',
          ],
        },
      ],
    }],
  ],
}
