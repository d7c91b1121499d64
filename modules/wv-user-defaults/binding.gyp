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
  'targets': [
    {
      'target_name': 'wv_user_defaults',
      'sources': ['src/bindings.cc', 'src/user-defaults.cc'],
      'conditions': [
        ['OS=="mac"', {
          'sources': ['src/user-defaults_mac.mm'],
          'link_settings': {'libraries': ['$(SDKROOT)/System/Library/Frameworks/Foundation.framework']},
        }],
        ['OS=="linux"', {'sources': ['src/user-defaults_linux.cc']}],
      ],
    },
  ],
  'conditions': [
    ['wv_test_builds==1', {
      'targets': [
        {
          'target_name': 'wv_user_defaults_scripted',
          'sources': ['src/bindings.cc', 'src/user-defaults.cc', 'src/user-defaults_scripted.cc'],
        },
      ],
    }],
  ],
}
